// Physics messages not built yet: each answers "no handler".
#include "net/handlers.h"

namespace zk {

int n080_phys_pos() { return 2; }
int n081_phys_items() { return 2; }
int n082_phys_projectiles() { return 2; }
int n083_phys_platforms() { return 2; }
int n085_phys_parse() { return 2; }
int n087_phys_objects() { return 2; }

}  // namespace zk
