// The bounded record sort: one run in memory, runs merged through kobstmps.tmp, the Shell
// fallback, and a comparison with a plain stable sort over random files.
#include "store/record_sort.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "support/fault_env.h"
#include "support/temp_dir.h"

namespace kobs {
namespace {

using testing::FaultEnv;
using testing::TempDir;

// In bytes. It holds the six records of the first test, but not 1000 records of 107 bytes
// (107,000) or 1500 of 82 (123,000), which pushes those tests out of the in-memory method.
constexpr size_t kSmallBound = 65000;

// A record of the given length led by its six-digit number, as the store's records are.
std::string record(int number, size_t length, char fill = 'x') {
  // The number must stay within six digits: zero padding makes byte order agree with numeric
  // order, and a seventh digit would break that.
  char head[16];
  std::snprintf(head, sizeof head, "%06d ", number);
  std::string r = head;
  // Two bytes are kept back for the line end, so the result is exactly length bytes long.
  r.resize(length - 2, fill);
  return r + "\r\n";
}

std::string joined(const std::vector<std::string>& records) {
  std::string s;
  for (const std::string& r : records) s += r;
  return s;
}

// A tail shorter than one record is dropped, so a truncated output shows up as missing records in
// the comparison. The length must not be 0, or the loop would not end.
std::vector<std::string> split(const std::string& bytes, size_t length) {
  std::vector<std::string> out;
  for (size_t i = 0; i + length <= bytes.size(); i += length) out.push_back(bytes.substr(i, length));
  return out;
}

// Each test gets its own directory. Within one test sortFile may run repeatedly, since it rewrites
// board.kob and truncates board.srt each time.
class RecordSortTest : public ::testing::Test {
 protected:
  // Writes the records as board.kob, sorts them into board.srt, and returns its records;
  // board.kob must be as it was.
  std::vector<std::string> sortFile(Env& env, const std::vector<std::string>& records, int64_t sorted,
                                    size_t bound, SortReport* report) {
    // An empty list has no record to measure, and split needs a length above 0.
    size_t length = records.empty() ? 82 : records[0].size();
    dir_.write("board.kob", joined(records));
    std::unique_ptr<File> file, out;
    EXPECT_TRUE(env.openFile(path("board.kob"), OpenMode::kRead, &file).isOk());
    EXPECT_TRUE(env.openFile(path("board.srt"), OpenMode::kCreateTruncate, &out).isOk());
    *report = sortRecordFile(env, *file, *out, static_cast<int64_t>(records.size()), length, sorted, tempPath(), bound);
    // Both files are let go before their contents are read back by path.
    file.reset();
    out.reset();
    EXPECT_EQ(dir_.read("board.kob"), joined(records));
    return split(dir_.read("board.srt"), length);
  }
  std::string path(const std::string& name) const { return dir_.prefix() + name; }
  // The tests that refuse or occupy the run file name it literally, so this name has to match
  // theirs.
  std::string tempPath() const { return path("kobstmps.tmp"); }

  TempDir dir_;
};

std::vector<std::string> numbered(const std::vector<int>& numbers, size_t length) {
  std::vector<std::string> out;
  for (int n : numbers) out.push_back(record(n, length));
  return out;
}

TEST_F(RecordSortTest, AppendedRecordsSortIntoTheSortedOnesInMemory) {
  SortReport report;
  auto after = sortFile(Env::host(), numbered({1, 3, 7, 5, 2, 9}, 107), 3, kSmallBound, &report);
  EXPECT_EQ(after, numbered({1, 2, 3, 5, 7, 9}, 107));
  EXPECT_EQ(report.method, SortMethod::kInMemory);
  // The count runs from the first position that changes to the end. 5 and 9 also keep their places
  // here, but they lie behind that position and are counted: 6 - 1 = 5.
  EXPECT_EQ(report.recordsWritten, 5);  // record 1 was already in place
  EXPECT_FALSE(dir_.exists("kobstmps.tmp"));
}

TEST_F(RecordSortTest, LongSortedFileWithAFewAppendedRecordsMergesThroughTheRunFile) {
  // 990 sorted index records (even numbers), then 10 appended out of order.
  std::vector<int> numbers;
  for (int i = 0; i < 990; ++i) numbers.push_back(2 * i + 2);
  // 1 sorts before everything, 2001 behind everything, and 1500 is already among the even numbers,
  // so the merge also meets a duplicate.
  const int appended[] = {1001, 3, 1979, 5, 2001, 7, 99, 1, 1500, 11};
  numbers.insert(numbers.end(), std::begin(appended), std::end(appended));
  std::vector<int> expected = numbers;
  std::sort(expected.begin(), expected.end());

  SortReport report;
  auto after = sortFile(Env::host(), numbered(numbers, 107), 990, kSmallBound, &report);
  EXPECT_EQ(after, numbered(expected, 107));
  EXPECT_EQ(report.method, SortMethod::kMerged);
  // The sorted part is 105,930 bytes, more than the bound, and still counts as one run because it
  // needs no sorting in memory.
  EXPECT_EQ(report.runs, 2);  // the 990 sorted records and the 10 appended ones
  EXPECT_EQ(report.recordsWritten, 1000);  // record 1 sorts first, so everything moves
  EXPECT_FALSE(dir_.exists("kobstmps.tmp"));
}

TEST_F(RecordSortTest, RecordsThatSortBehindTheSortedPartRewriteOnlyThemselves) {
  std::vector<int> numbers;
  for (int i = 0; i < 990; ++i) numbers.push_back(i + 1);
  // Appended as 2000 down to 1991: out of order among themselves, but all behind 990.
  for (int i = 0; i < 10; ++i) numbers.push_back(2000 - i);
  std::vector<int> expected = numbers;
  std::sort(expected.begin(), expected.end());

  SortReport report;
  auto after = sortFile(Env::host(), numbered(numbers, 107), 990, kSmallBound, &report);
  EXPECT_EQ(after, numbered(expected, 107));
  EXPECT_EQ(report.method, SortMethod::kMerged);
  // This is not the number of records put into board.srt, which holds all 1000. The first 990 keep
  // their positions and are left out of the count.
  EXPECT_EQ(report.recordsWritten, 10);
}

TEST_F(RecordSortTest, NoSortedPrefixMergesRunsAndWritesEveryRecord) {
  std::vector<int> numbers;
  // 7919 shares no factor with 1000, so this yields each number from 0 to 999 once, in scrambled
  // order: 0, 919, 838 and so on.
  for (int i = 0; i < 1000; ++i) numbers.push_back((i * 7919) % 1000);
  std::vector<int> expected = numbers;
  std::sort(expected.begin(), expected.end());

  SortReport report;
  auto after = sortFile(Env::host(), numbered(numbers, 107), 0, kSmallBound, &report);
  EXPECT_EQ(after, numbered(expected, 107));
  int64_t perRun = sortRunCapacity(107, kSmallBound);
  // Guards the test itself: with room for 1000 records in one run there would be nothing to merge.
  EXPECT_LT(perRun, 1000);
  // Division rounded up, as the last run may be partly filled. With 400 records to a run it would
  // be 1399 / 400 = 3.
  EXPECT_EQ(report.runs, (1000 + perRun - 1) / perRun);
  // Record 0 already stands first, yet it is counted here, because no sorted part was claimed.
  EXPECT_EQ(report.recordsWritten, 1000);
  EXPECT_FALSE(dir_.exists("kobstmps.tmp"));
}

TEST_F(RecordSortTest, WithoutARunFileTheFileIsSortedInPlace) {
  FaultEnv env;
  // The records exceed the bound and the run file cannot be opened, which leaves neither the
  // in-memory sort nor the merge.
  env.failOpen("kobstmps.tmp");
  std::vector<int> numbers;
  for (int i = 0; i < 1500; ++i) numbers.push_back((i * 4099) % 1500);
  std::vector<int> expected = numbers;
  std::sort(expected.begin(), expected.end());

  SortReport report;
  auto after = sortFile(env, numbered(numbers, 82), 0, kSmallBound, &report);
  EXPECT_EQ(report.method, SortMethod::kShell);
  EXPECT_EQ(after, numbered(expected, 82));
}

TEST_F(RecordSortTest, FullDiskDuringTheMergeIsReportedAsIncomplete) {
  std::vector<int> numbers;
  for (int i = 0; i < 1000; ++i) numbers.push_back(1000 - i);
  FaultEnv env;
  // The runs take 107,000 bytes, leaving 10 for the output, less than one record.
  env.setWriteBudget(1000 * 107 + 10);  // the run file fits, the merged output does not
  SortReport report;
  // The returned records are ignored because the output is cut short. sortFile still checks that
  // board.kob is unchanged, and the run file must be gone after a failure too.
  sortFile(env, numbered(numbers, 107), 0, kSmallBound, &report);
  EXPECT_EQ(report.method, SortMethod::kMerged);
  EXPECT_FALSE(report.complete);
  EXPECT_FALSE(dir_.exists("kobstmps.tmp"));
}

TEST_F(RecordSortTest, StaleRunFileOrALinkInItsPlaceIsNeitherReadNorFollowed) {
  dir_.write("elsewhere", "precious");
  // Runs written through this link would replace the text of the file it points to, which is
  // compared below.
  ASSERT_EQ(::symlink(dir_.file("elsewhere").c_str(), dir_.file("kobstmps.tmp").c_str()), 0);
  std::vector<int> numbers;
  for (int i = 0; i < 1000; ++i) numbers.push_back(1000 - i);
  SortReport report;
  auto after = sortFile(Env::host(), numbered(numbers, 107), 0, kSmallBound, &report);
  std::sort(numbers.begin(), numbers.end());
  EXPECT_EQ(after, numbered(numbers, 107));
  EXPECT_EQ(report.method, SortMethod::kMerged);
  EXPECT_EQ(dir_.read("elsewhere"), "precious");
  EXPECT_FALSE(dir_.exists("kobstmps.tmp"));
}

TEST_F(RecordSortTest, FilesAlreadyInOrderAreCopiedWhole) {
  SortReport report;
  // One record is in order even with a sorted count of 0. Having nothing to sort must not leave
  // board.srt empty.
  EXPECT_EQ(sortFile(Env::host(), numbered({4}, 82), 0, kSmallBound, &report), numbered({4}, 82));
  EXPECT_TRUE(report.complete);
  EXPECT_EQ(sortFile(Env::host(), numbered({1, 2, 3}, 82), 3, kSmallBound, &report), numbered({1, 2, 3}, 82));
  EXPECT_TRUE(report.complete);
}

// Records whose first eight bytes are equal are ordered by the bytes behind them, by every
// method of the sort.
TEST_F(RecordSortTest, RecordsEqualInTheirLeadingBytesSortByTheRest) {
  std::vector<std::string> records;
  for (int i = 0; i < 600; ++i) {
    std::string r = record(7, 82);
    // Seven digits fill bytes 40 to 46 and the terminating zero lands on byte 47, which the next
    // line turns back into fill. 337 shares no factor with 600, so all records differ.
    std::snprintf(&r[40], 8, "%07d", (i * 337) % 600);  // differs only behind the key
    r[47] = 'x';
    records.push_back(r);
  }
  std::vector<std::string> expected = records;
  std::sort(expected.begin(), expected.end());
  FaultEnv noRunFile;
  noRunFile.failOpen("kobstmps.tmp");
  // The bound and the environment together select the method: 600 records are 49,200 bytes,
  // against a bound of 4,100 in the last two cases.
  struct Case {
    Env* env;
    size_t bound;
    SortMethod method;
  } cases[] = {
      {&Env::host(), kSortBufferBound, SortMethod::kInMemory},
      {&Env::host(), 82 * 50, SortMethod::kMerged},
      {&noRunFile, 82 * 50, SortMethod::kShell},
  };
  for (const Case& c : cases) {
    SortReport report;
    EXPECT_EQ(sortFile(*c.env, records, 0, c.bound, &report), expected) << static_cast<int>(c.method);
    EXPECT_EQ(report.method, c.method);
  }
}

TEST_F(RecordSortTest, ASortedPartThatIsOutOfOrderIsSortedAllTheSameInMemory) {
  // A sorted count that claims too much (a damaged board) costs the merge, not the order.
  std::vector<std::string> records = numbered({5, 3, 9, 1, 4, 8, 2}, 82);
  std::vector<std::string> expected = records;
  std::stable_sort(expected.begin(), expected.end());
  // A count of 4 claims 5 3 9 1 as sorted, and 6 claims all but the last record. Merging 5 3 9 1
  // unchecked with 2 4 8 would give 2 4 5 3 8 9 1.
  for (int64_t sorted : {4, 6}) {
    SortReport report;
    EXPECT_EQ(sortFile(Env::host(), records, sorted, kSortBufferBound, &report), expected) << sorted;
    EXPECT_EQ(report.method, SortMethod::kInMemory);
  }
}

TEST_F(RecordSortTest, ManyRecordsOutOfPlaceAreWrittenInOrderInMemory) {
  // More records out of their place than are written as pieces of their own.
  std::mt19937 rng(7);
  std::vector<int> numbers(9000);
  for (int& n : numbers) n = static_cast<int>(rng() % 5000);
  std::vector<std::string> records = numbered(numbers, 107);
  std::vector<std::string> expected = records;
  std::stable_sort(expected.begin(), expected.end());
  SortReport report;
  EXPECT_EQ(sortFile(Env::host(), records, 0, kSortBufferBound, &report), expected);
  EXPECT_EQ(report.method, SortMethod::kInMemory);
  EXPECT_TRUE(report.complete);
}

TEST_F(RecordSortTest, MatchesAStableSortOnRandomFiles) {
  // One generator feeds all rounds, so adding or removing a draw changes the data of everything
  // after it.
  std::mt19937 rng(20261220);
  const size_t lengths[] = {82, 107, 114, 139};
  FaultEnv noRunFile;
  noRunFile.failOpen("kobstmps.tmp");
  FaultEnv shortReads;
  shortReads.setShortReads(1000);
  for (int round = 0; round < 60; ++round) {
    size_t length = lengths[rng() % 4];
    int n = static_cast<int>(rng() % 2500);
    // Anything from no sorted part to the whole file, both ends included.
    int sorted = n == 0 ? 0 : static_cast<int>(rng() % (n + 1));
    int keys = 1 + static_cast<int>(rng() % 3000);  // few keys give many equal records
    std::vector<std::string> records;
    for (int i = 0; i < n; ++i) {
      // Records of one number may differ behind the first eight bytes too (the sort's key).
      std::string r = record(static_cast<int>(rng() % keys), length, "abc"[rng() % 3]);
      // The index runs from 8 to length - 3, so neither the first eight bytes nor the line end is
      // touched.
      r[8 + rng() % (length - 10)] = "xyz"[rng() % 3];
      records.push_back(r);
    }
    // Makes the claimed sorted count true before the expected result is copied.
    std::sort(records.begin(), records.begin() + sorted);
    std::vector<std::string> expected = records;
    std::stable_sort(expected.begin(), expected.end());

    // Every third round in memory, where a sorted part is merged with the rest.
    size_t bound = round % 3 == 1 ? kSortBufferBound : length * (2 + rng() % 300);
    // Rounds ending in 9 have no run file and those ending in 4 use short reads. Both mix with the
    // choice of bound: round 19 is given the large bound, round 9 a small one.
    Env& env = round % 10 == 9 ? static_cast<Env&>(noRunFile)
               : round % 10 == 4 ? static_cast<Env&>(shortReads)
                                 : Env::host();
    SortReport report;
    auto after = sortFile(env, records, sorted, bound, &report);
    EXPECT_TRUE(report.complete);
    // Stops at the first wrong round and prints the values that led to it.
    ASSERT_EQ(after, expected) << "round " << round << " n " << n << " sorted " << sorted << " length " << length
                               << " bound " << bound;
    EXPECT_FALSE(dir_.exists("kobstmps.tmp"));
  }
}

}  // namespace
}  // namespace kobs
