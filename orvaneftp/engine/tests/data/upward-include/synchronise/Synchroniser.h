#pragma once
#include "orvaneftp/engine/protocol/Session.h"
