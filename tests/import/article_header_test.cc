// The parsers of the article display's header lines, on lines shaped as the service
// sends them (Shift-JIS titles and handles included).
#include "import/article_header.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "import/log_numbers.h"
#include "text/sjis.h"

namespace kobs {
namespace {

const std::string kChat = "\x83p\x83\\\x83R\x83\x93\x8EG\x92k";  // パソコン雑談 (0x5C trail byte)
const std::string kHandle = "\x83n\x83\x93\x83h\x83\x8B\x96\xBC";  // ハンドル名

TEST(ArticleHeader, BothFormsGiveNumberTitleAndBoard) {
  struct Case {
    std::string line;
    int32_t number;
    std::string title, name;
  } cases[] = {
      {" Note 123  " + kChat + " (pc.chat)", 123, kChat, "pc.chat"},
      {"Note 7 Talk about (things) (misc.talk)", 7, "Talk about (things)", "misc.talk"},
      // Only trailing blanks are trimmed; leading ones stay part of the text.
      {"Note 45    spaced title    (  name  )", 45, "spaced title", "  name"},
  };
  for (const Case& c : cases) {
    ArticleHeader h;
    ASSERT_TRUE(parseArticleHeader(c.line, &h)) << c.line;
    EXPECT_EQ(h.number, c.number);
    EXPECT_EQ(h.title, c.title);
    EXPECT_EQ(h.boardName, c.name);
  }
}

TEST(ArticleHeader, RefusesMalformedLines) {
  const char* lines[] = {
      " Note 0 title (board)",     // number not above 0
      " Note -3 title (board)",    // negative
      " Note abc title (board)",   // no number
      " Note 12",                  // ends before the title
      " Note 12   ",               // only blanks behind the number
      " Note 12 title (board",     // no final ')'
      " Note 12 title ()",         // empty name
      " Note 12 (board)",          // the '(' is the title start itself
      "Note 5 title board)",       // no '('
  };
  for (const char* line : lines) {
    ArticleHeader h;
    EXPECT_FALSE(parseArticleHeader(line, &h)) << line;
  }
}

TEST(ArticleHeader, CutsNameAndTitleTo35AndTrimsTheCut) {
  // 34 ASCII bytes and a double-byte character: the cut at 35 leaves a lone lead byte,
  // which must go, as the catalogue gives the name back trimmed.
  std::string name = std::string(34, 'n') + "\x82\xA0";
  std::string title = std::string(34, 't') + " xyz";  // the cut leaves a trailing blank
  ArticleHeader h;
  ASSERT_TRUE(parseArticleHeader(" Note 1 " + title + " (" + name + ")", &h));
  EXPECT_EQ(h.boardName, std::string(34, 'n'));
  EXPECT_EQ(h.title, std::string(34, 't'));
}

// One header object parses line after line (the import's way): each line gives what a fresh
// object gives, whatever came before it.
TEST(ArticleHeader, ReusedForLineAfterLineGivesWhatAFreshOneGives) {
  const std::string lines[] = {
      " Note 1  " + kChat + " (pc.chat)",
      " Note 2  " + kChat + " (pc.chat)",         // the same tail, another number
      "Note 3  " + kChat + " (pc.chat)",          // the other form
      " Note 0  " + kChat + " (pc.chat)",         // refused by its number, tail alike
      " Note 4  " + kChat + " (pc.chat)",
      " Note 5   " + kChat + " (pc.chat)",        // one blank more before the title
      " Note 6  " + kChat + " (pc.chat2)",        // another board
      " Note 7  " + kChat + " (pc.chat2",         // no final ')'
      " Note 7  " + kChat + " (pc.chat2)",
      " Note 8  (pc.chat2)",                      // refused: the '(' begins the title
      " Note 9  x(pc.chat2)",
      " Note 10  x (pc.chat2)   ",                // trailing blanks (the driver trims them)
      " Note 11  x (pc.chat2)   ",
      " Note 12  " + std::string(40, 't') + " (" + std::string(40, 'n') + ")",  // both cut
      " Note 13  " + std::string(40, 't') + " (" + std::string(40, 'n') + ")",
      " Note 14",
      " Note 15  " + std::string(40, 't') + " (" + std::string(40, 'n') + ")",
  };
  ArticleHeader reused;
  for (const std::string& line : lines) {
    ArticleHeader fresh;
    const bool freshOk = parseArticleHeader(line, &fresh);
    EXPECT_EQ(parseArticleHeader(line, &reused), freshOk) << line;
    EXPECT_EQ(reused.number, fresh.number) << line;
    EXPECT_EQ(reused.title, fresh.title) << line;
    EXPECT_EQ(reused.boardName, fresh.boardName) << line;
  }
}

TEST(StatusLine, BasenoteResponseAndFlags) {
  struct Case {
    std::string line;
    int32_t response;
    char flag;
  } cases[] = {
      {"[ BASENOTE ]", 0, ' '},
      {"[ BASENOTE ] Closed", 0, '%'},
      {"[ RESPONSE: 12 ]", 12, ' '},
      {"[ RESPONSE:   4 ] Author Write Only", 4, '@'},
      {"[ RESPONSE: 4 ] Closed Author Write Only", 4, '@'},
      {"[ RESPONSE: -2 ]", -2, ' '},
      {"[ RES", 0, ' '},  // shorter than the number's position
  };
  for (const Case& c : cases) {
    ArticleStatus s = parseStatusLine(c.line);
    EXPECT_EQ(s.response, c.response) << c.line;
    EXPECT_EQ(s.flag, c.flag) << c.line;
  }
}

TEST(TitleLine, TakesTextBehindSixBytesCutTo73) {
  EXPECT_EQ(parseTitleLine("Title: hello"), " hello");
  EXPECT_EQ(parseTitleLine("XXXXXXabc"), "abc");  // the first six bytes are not checked
  EXPECT_EQ(parseTitleLine("Title"), "");
  std::string longTitle(72, 'a');
  EXPECT_EQ(parseTitleLine("Title:" + longTitle + "\x82\xA0" + "zzz"), longTitle);
}

TEST(BytesLine, ConvertsTwelveHourClockAndServiceDate) {
  struct Case {
    std::string clock;
    std::string time;
  } cases[] = {
      {"10:23pm", "22:23"}, {"12:05am", "00:05"}, {"12:05pm", "12:05"},
      {"12:00am", "00:00"}, {"12:00pm", "12:00"}, {" 9:07am", "09:07"},
  };
  for (const Case& c : cases) {
    BytesLine b;
    std::string line = "Bytes: 1234  Date: " + c.clock + " 03/07/95  Author: abc12345 (" + kHandle + ")";
    ASSERT_TRUE(parseBytesLine(line, false, &b)) << line;
    EXPECT_EQ(b.time(), c.time) << line;
    EXPECT_EQ(b.date(), "95/03/07");
    EXPECT_EQ(b.size, 1234);
    EXPECT_EQ(b.author, "abc12345");
    EXPECT_EQ(b.handle, kHandle);
  }
}

TEST(BytesLine, PlainFormAddsTwoAndLongFieldsAreCut) {
  BytesLine b;  // its texts lie in the line: the line outlives it
  std::string author(45, 'x');
  const std::string line = "Bytes: 100 Date: 1:02am 1/2/3 Author: " + author + " (a very long handle (with parens))";
  ASSERT_TRUE(parseBytesLine(line, true, &b));
  EXPECT_EQ(b.size, 102);
  EXPECT_EQ(b.date(), "03/01/02");
  EXPECT_EQ(b.author, std::string(40, 'x'));
  EXPECT_EQ(b.handle, "a very long handle");
  // A four-digit year keeps the date within its eight columns.
  ASSERT_TRUE(parseBytesLine("Bytes: 1 Date: 1:02am 12/31/1995 Author: someone1 (h)", false, &b));
  EXPECT_EQ(b.date(), "95/12/31");
}

TEST(BytesLine, HandleCutInsideADoubleByteCharacterLosesTheWholeCharacter) {
  // 17 ASCII bytes, then a kanji whose lead byte is the 18th byte of the field.
  BytesLine b;
  const std::string line = "Bytes: 1 Date: 1:02am 1/2/3 Author: abc12345 (" + std::string(17, 'h') + "\x8A\xBF)";
  ASSERT_TRUE(parseBytesLine(line, false, &b));
  EXPECT_EQ(b.handle, std::string(17, 'h'));
}

// A number that reads as negative gives 00 in its field; the article is kept.
TEST(BytesLine, NegativeNumbersGiveZeroFields) {
  struct Case {
    std::string dateAndTime;
    std::string date;
    std::string time;
  } cases[] = {
      {"1:-5pm 03/07/95", "95/03/07", "13:00"},
      {"10:23pm 05/-1/93", "93/05/00", "22:23"},
      {"10:23pm -5/01/93", "93/05/01", "22:23"},  // the first number starts at its first digit
      {"10:23am 05/01/-93", "00/05/01", "10:23"},
  };
  for (const Case& c : cases) {
    BytesLine b;
    std::string line = "Bytes: 10  Date: " + c.dateAndTime + "  Author: abc12345 (h)";
    ASSERT_TRUE(parseBytesLine(line, false, &b)) << line;
    EXPECT_EQ(b.date(), c.date) << line;
    EXPECT_EQ(b.time(), c.time) << line;
  }
}

TEST(BytesLine, RefusesLinesMissingAPiece) {
  const char* lines[] = {
      "Bytes: 100",                                                  // no D
      "Bytes: 100 Date:",                                            // no hour
      "Bytes: 100 Date: 10",                                         // no ':'
      "Bytes: 100 Date: 10:23xm 03/07/95 Author: abc12345 (h)",      // neither am nor pm
      "Bytes: 100 Date: 10:23",                                      // ends at the minutes
      "Bytes: 100 Date: 10:23pm 03-07-95 Author: abc12345 (h)",      // no '/'
      "Bytes: 100 Date: 10:23pm 03/07/95 Writer: abc12345 (h)",      // no Author:
      "Bytes: 100 Date: 10:23pm 03/07/95 Author: abc12345",          // ID not followed by blank
      "Bytes: 100 Date: 10:23pm 03/07/95 Author: abc12345 handle",   // no '('
      "Bytes: 100 Date: 10:23pm 03/07/95 Author: abc12345 (handle",  // no ')' behind it
  };
  for (const char* line : lines) {
    BytesLine b;
    EXPECT_FALSE(parseBytesLine(line, false, &b)) << line;
  }
  BytesLine b;  // blanks behind "Author:" are optional
  ASSERT_TRUE(parseBytesLine("Bytes: 1 Date: 10:23pm 03/07/95 Author:xyz abc (h)", false, &b));
  EXPECT_EQ(b.author, "xyz");
}

// The bytes line read step by step with the string searches: what parseBytesLine must give
// on every line, whatever it does to be quick.
bool plainBytesLine(std::string_view line, bool plainForm, BytesLine* out) {
  constexpr size_t npos = std::string_view::npos;
  auto two = [](char* at, int32_t v) {
    v = v < 0 ? 0 : v % 100;
    at[0] = static_cast<char>('0' + v / 10);
    at[1] = static_cast<char>('0' + v % 10);
  };
  out->author = {};
  out->handle = {};
  out->size = numberAt(line, 7);
  if (plainForm && out->size < INT32_MAX - 2) out->size += 2;
  size_t d = line.find('D');
  if (d == npos) return false;
  size_t h = nextDigit(line, d);
  if (h == npos) return false;
  int32_t hour = numberAt(line, h) % 12;
  size_t colon = line.find(':', h);
  if (colon == npos) return false;
  size_t m = colon + 1;
  int32_t minutes = numberAt(line, m);
  if (m + 2 >= line.size()) return false;
  if (line[m + 2] == 'p') {
    hour += 12;
  } else if (line[m + 2] != 'a') {
    return false;
  }
  two(out->timeBytes, hour);
  two(out->timeBytes + 3, minutes);
  size_t p1 = nextDigit(line, m + 2);
  if (p1 == npos) return false;
  size_t s1 = line.find('/', p1);
  if (s1 == npos) return false;
  size_t s2 = line.find('/', s1 + 1);
  if (s2 == npos) return false;
  two(out->dateBytes, numberAt(line, s2 + 1));
  two(out->dateBytes + 3, numberAt(line, p1));
  two(out->dateBytes + 6, numberAt(line, s1 + 1));
  size_t a = line.find('A', s2 + 1);
  if (a == npos || line.compare(a, 7, "Author:") != 0) return false;
  size_t idStart = a + 7;
  while (idStart < line.size() && line[idStart] == ' ') ++idStart;
  size_t idEnd = line.find(' ', idStart);
  if (idEnd == npos) return false;
  out->author = cutToWidth(line.substr(idStart, idEnd - idStart), 40);
  size_t open = line.find('(', idEnd);
  if (open == npos) return false;
  size_t close = line.rfind(')');
  if (close == npos || close < open + 1) return false;
  out->handle = cutToCharacters(line.substr(open + 1, close - open - 1), 18);
  return true;
}

// Lines made of the pieces a bytes line has, in and out of order, cut anywhere.
TEST(BytesLine, GivesWhatReadingItStepByStepGives) {
  const std::string pieces[] = {"Bytes: ", "123", "  ", "Date: ", "D", "10", ":", "23", "pm", "am", "xm", " ",
                                "03", "/", "07", "95", "-1", "Author:", "Autho", "A", "abc12345", "(", ")",
                                "handle", kHandle, "\x82", "\x01", "+", "9", "0000000000099"};
  std::mt19937 random(11);
  int accepted = 0;
  for (int n = 0; n < 20000; ++n) {
    std::string line;
    auto digits = [&](int most) {
      std::string d;
      for (int k = 1 + random() % most; k > 0; --k) d += static_cast<char>('0' + random() % 10);
      return d;
    };
    auto pick = [&](std::initializer_list<const char*> texts) { return std::string(texts.begin()[random() % texts.size()]); };
    if (n % 3 == 2) {
      // The service's own shape with every field varied, and now and then a piece of another.
      line = "Bytes: " + digits(12) + pick({"  ", " ", "", "   "}) + pick({"Date:", "Date :", "date:"}) +
             pick({" ", "", "  "}) + digits(3) + ":" + digits(3) + pick({"am", "pm", "xm", "a", "p"}) +
             pick({" ", "  ", "", "x"}) + digits(3) + pick({"/", "-"}) + digits(3) + "/" + digits(4) +
             pick({"  ", " ", ""}) + pick({"Author:", "Author", "A"}) + pick({" ", "", "  "}) +
             pick({"user0007", "", "a(b)", kHandle.c_str(), "x y"}) + pick({" (", "(", " ", "  ("}) +
             pick({"handle0", "", ")", "a (b) c", kHandle.c_str(), "\x82"}) + pick({")", "", ") x", "))"});
      if (random() % 4 == 0) line.replace(random() % line.size(), random() % 3, pieces[random() % std::size(pieces)]);
    } else if (n % 3 == 0) {
      line = "Bytes: 59  Date: 11:29pm 02/01/95  Author: user0007 (handle0)";
      const size_t at = random() % line.size();
      line.replace(at, random() % 4, pieces[random() % std::size(pieces)]);
      line.resize(line.size() - random() % 3 * (random() % 8));
    } else {
      for (int k = random() % 16; k > 0; --k) line += pieces[random() % std::size(pieces)];
    }
    for (bool plain : {false, true}) {
      BytesLine got, wanted;
      const bool ok = parseBytesLine(line, plain, &got);
      ASSERT_EQ(ok, plainBytesLine(line, plain, &wanted)) << line;
      if (!ok) continue;
      ++accepted;
      EXPECT_EQ(got.size, wanted.size) << line;
      EXPECT_EQ(got.author, wanted.author) << line;
      EXPECT_EQ(got.handle, wanted.handle) << line;
      EXPECT_EQ(got.date(), wanted.date()) << line;
      EXPECT_EQ(got.time(), wanted.time()) << line;
    }
  }
  EXPECT_GT(accepted, 3000);  // the lines reach every step
}

}  // namespace
}  // namespace kobs
