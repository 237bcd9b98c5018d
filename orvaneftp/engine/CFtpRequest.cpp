#include "orvaneftp/engine/CFtpRequest.h"
