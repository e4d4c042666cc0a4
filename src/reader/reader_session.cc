// The reader's session (see reader_session.h).
#include "reader/reader_session.h"

#include "outgoing/upload_window.h"
#include "pager/list_browser.h"

namespace kobs {

// Ties the session to objects its creator owns and must keep alive, and builds from them the
// context through which composing code reaches the pager's screens.
ReaderSession::ReaderSession(Env& e, Config& c, Console& con, Pager& p, NoteStore& s, UserFile& u, SeqFile& m)
    : env(e), config(c), console(con), pager(p), store(s), users(u), marks(m) {}


ComposeContext ReaderSession::compose() {
  ComposeContext context{env, config, console, store, users.current(), {}};
  // The lambdas hold bare pointers to the pager and this session, so the context must not outlive
  // either.
  Pager* pagerOf = &pager;
  ReaderSession* self = this;
  context.screens.browseList = [pagerOf, self](ViewFile& list, std::string_view prompt, int32_t start,
                                                int32_t* chosenRow) {
    ListHooks hooks;
    ListKind kind = listKindOf(prompt);
    if (kind == ListKind::kBoard || kind == ListKind::kIndex) {
      hooks.uploadList = [self]() {
        // Built only when the hook runs: made outside the lambda, each compose() would call itself
        // without end.
        ComposeContext inner = self->compose();
        showUploadList(inner);
      };
    }
    return browseList(*pagerOf, list, prompt, start, chosenRow, hooks);
  };
  context.screens.viewTextFile = [pagerOf](const std::string& path, std::string_view prompt) {
    pagerOf->viewTextFile(path, prompt);
  };
  return context;
}

}  // namespace kobs
