#pragma once
// The session reaching up into the listings: the ladder refuses it.
#include "orvaneftp/engine/listing/Listing.h"
