#pragma once
// A listing may include the session below it.
#include "orvaneftp/engine/protocol/Session.h"
