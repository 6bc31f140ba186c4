// A core file of folders/ that reaches a window and the top.
#include "app/ui/Form1.h"
#include "folders/PlayList.h"
