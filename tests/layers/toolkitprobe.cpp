// Compiled with the usage requirements of a layer below the toolkit, or
// beside it, this must not build: a header of the toolkit is not on its
// include path.
#include "toolkit/tobject.h"

int toolkitProbe()
{
    return 1;
}
