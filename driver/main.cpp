// The program: one run over the command line.
#include "driver/driver.h"

int main(int argc, char** argv)
{
    return kelvo_run(argc, argv);
}
