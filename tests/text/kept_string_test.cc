// Copying into a kept string: whatever the lengths of the text before and after, the string
// ends up equal to the text, and so do the records copied field by field into kept ones.
#include "text/kept_string.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/catalog_record.h"
#include "store/index_record.h"
#include "store/note_record.h"

namespace kobs {
namespace {

// Texts of every length up to past the small-copy size, with zero and high bytes in them.
std::vector<std::string> textsOfEveryLength() {
  std::vector<std::string> texts;
  for (size_t n = 0; n <= 40; ++n) {
    std::string t;
    for (size_t i = 0; i < n; ++i) t += static_cast<char>(i % 7 == 3 ? '\0' : (i % 5 == 1 ? '\x82' : 'a' + (i + n) % 26));
    texts.push_back(t);
  }
  return texts;
}

TEST(KeptString, EndsUpEqualToTheTextWhateverWasThereBefore) {
  const std::vector<std::string> texts = textsOfEveryLength();
  for (const std::string& before : texts) {
    for (const std::string& text : texts) {
      std::string kept = before;
      copyIntoKept(&kept, text);
      ASSERT_EQ(kept, text) << before.size() << " then " << text.size();
    }
  }
}

TEST(KeptString, RecordsAssignedKeptEqualTheirSource) {
  const std::vector<std::string> texts = textsOfEveryLength();
  NoteRecord note;
  IndexRecord index;
  CatalogRecord catalog;
  for (size_t k = 0; k < 3 * texts.size(); ++k) {
    auto text = [&](size_t field) { return texts[(k * 7 + field * 13) % texts.size()]; };
    NoteRecord n;
    n.basenote = static_cast<int32_t>(k);
    n.response = static_cast<int32_t>(k * 3);
    n.date = text(0);
    n.time = text(1);
    n.author = text(2);
    n.handle = text(3);
    n.size = static_cast<int64_t>(k * 11);
    n.offset = static_cast<int64_t>(k * 101);
    note.assignKept(n);
    ASSERT_EQ(note, n) << k;
    IndexRecord i;
    i.number = static_cast<int32_t>(k);
    i.date = text(4);
    i.author = text(5);
    i.responseCount = static_cast<int32_t>(k + 2);
    i.title = text(6);
    i.flag = k % 2 ? '@' : ' ';
    index.assignKept(i);
    ASSERT_EQ(index, i) << k;
    CatalogRecord c;
    c.fileName = text(7);
    c.boardName = text(8);
    c.boardTitle = text(9);
    c.kind = k % 2 ? '*' : ' ';
    catalog.assignKept(c);
    ASSERT_EQ(catalog, c) << k;
  }
  const NoteRecord copy = note;
  note.assignKept(note);  // itself: unchanged
  EXPECT_EQ(note, copy);
}

// Records read one after the other into the same object give what reading each into a fresh
// one gives: stored records of every field length, with blanks, control and zero bytes,
// lead bytes at a field's end, and records cut short.
TEST(KeptString, RecordsParsedIntoKeptOnesEqualAFreshParse) {
  const std::vector<std::string> texts = textsOfEveryLength();
  for (bool wide : {false, true}) {
    NoteRecord note;
    IndexRecord index;
    for (size_t k = 0; k < 3 * texts.size(); ++k) {
      auto text = [&](size_t field) { return texts[(k * 5 + field * 11) % texts.size()]; };
      std::string noteBytes(NoteRecord::length(wide), ' '), indexBytes(IndexRecord::length(wide), ' ');
      for (size_t i = 0; i < noteBytes.size(); ++i) noteBytes[i] = text(i % 3)[i % (text(i % 3).size() + 1)];
      for (size_t i = 0; i < indexBytes.size(); ++i) indexBytes[i] = text(1 + i % 4)[i % (text(1 + i % 4).size() + 1)];
      NoteRecord n;
      n.date = text(0);
      n.time = text(1);
      n.author = text(2);
      n.handle = text(3);
      n.basenote = static_cast<int32_t>(k);
      std::string formatted;
      ASSERT_TRUE(n.format(wide, &formatted));
      for (const std::string& bytes : {noteBytes, formatted, formatted.substr(0, k % formatted.size())}) {
        note.assignParsed(bytes, wide);
        ASSERT_EQ(note, NoteRecord::parse(bytes, wide)) << k;
      }
      for (const std::string& bytes : {indexBytes, indexBytes.substr(0, k % indexBytes.size())}) {
        index.assignParsed(bytes, wide);
        ASSERT_EQ(index, IndexRecord::parse(bytes, wide)) << k;
      }
    }
  }
}

}  // namespace
}  // namespace kobs
