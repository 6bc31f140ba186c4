#include "tageditor/TagGridModel.h"
#include "folders/ui/Form2.h"
