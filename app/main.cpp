// Process entry of Lumawell.
#include "startup.h"

int main(int argc, char* argv[])
{
    return luma::app::run(argc, argv);
}
