// The dedicated server's entry point.
#include "app/startup.h"

int main(int argc, char** argv) { return zk::zk_main(argc, argv); }
