#include "platform/Failure.h"
#include "common/FailureReport.h"
