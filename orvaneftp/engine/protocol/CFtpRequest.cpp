#include "orvaneftp/engine/protocol/CFtpRequest.h"
