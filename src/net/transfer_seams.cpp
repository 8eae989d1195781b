// What the file transfer needs of parts not built yet: the client's list of
// downloaded files. Whoever builds the real one deletes its stub here.
#include "net/transfer.h"

namespace zk {

void menu_files_add(const String&) {}

}  // namespace zk
