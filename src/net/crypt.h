// The add cipher that hides passwords, remote commands and the stored login on
// the wire, and the one comparison every password check uses.
#pragma once

#include "core/text.h"

namespace zk {

// The add cipher over 16-bit characters: mode 0 hides (adds the key), mode 1
// reveals (subtracts it), any other mode gives the empty text. The key's last
// character is never used, except in a one-character key. An empty key leaves
// the text as it is. It hides text from a casual look only: it protects
// nothing against anyone who knows the key.
String korb_crypt(StringView text, StringView key, int mode);

// Whether two secrets are equal. The time taken depends only on the two
// lengths, never on where the texts first differ.
bool secret_equal(StringView a, StringView b);

}  // namespace zk
