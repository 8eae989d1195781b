// What the file transfer needs of parts not built yet: the script file
// transfers. Whoever builds the real one deletes its stub here.
#include "net/transfer.h"

namespace zk {

int lua_filetransfer_HasFile(const String&) { return 0; }
void lua_filetransfer_AcknowledgeFile(const String&, const String&) {}
void lua_filetransfer_StartTransfer(const String&, int) {}
std::vector<ScriptFileOffer> lua_filetransfer_offers(int) { return {}; }
void lua_filetransfer_update() {}

}  // namespace zk
