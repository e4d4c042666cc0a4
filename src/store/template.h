// The $ templates written around articles (#mes closing lines, #inc citation lines and
// quote prefixes): $A author, $B board, $C CR LF, $D date, $H handle, $N basenote number,
// $R/$r the article ("BaseNote"/"Res.12", or "BN"/"12" in the short form), $T time. Any
// other '$' stands for itself. The expansion never exceeds 255 bytes: a longer one is cut.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "store/note_record.h"

namespace kobs {

class NoteStore;

constexpr size_t kTemplateOutputLimit = 255;

// Expands the template for the article of `note` on the board named `boardName` into *out.
// Returns the number of $C tokens whose line end is in *out.
int32_t expandTemplate(std::string* out, std::string_view templ, bool shortForm,
                       const NoteRecord& note, std::string_view boardName);

// The same for the store's current article: its current note record and the board name of
// its pending catalogue record (the open board's name).
int32_t expandTemplate(std::string* out, std::string_view templ, bool shortForm, const NoteStore& store);

}  // namespace kobs
