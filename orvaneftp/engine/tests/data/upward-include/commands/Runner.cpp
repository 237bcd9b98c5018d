// The command side reaching across into synchronisation, of the same rank: refused.
#include "orvaneftp/engine/synchronise/Synchroniser.h"
#include "orvaneftp/engine/listing/Listing.h"
