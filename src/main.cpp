// The dedicated server's entry point.
#include "core/startup.h"

int main(int argc, char** argv) { return zk::zk_main(argc, argv); }
