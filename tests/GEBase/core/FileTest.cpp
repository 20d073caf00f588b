#include "GEBase/File.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>

namespace {

TEST(File, TypedReadersAreLittleEndianAndZeroAtEnd) {
  sbtest::TempDir dir;
  std::string bytes = {'\xC8', '\x34', '\x12', '\xFE', '\xFF', '\x78', '\x56', '\x34', '\x12'};
  bytes += std::string("\x00\x00\x80\x3F", 4);  // 1.0f
  sbtest::writeFile(dir.file("n.bin"), bytes);
  File f(dir.file("n.bin").c_str(), "rb");
  ASSERT_TRUE(f.isOpened());
  EXPECT_EQ(f.readChar(), 200);  // never negative
  EXPECT_EQ(f.readUShort(), 0x1234);
  EXPECT_EQ(f.readShort(), -2);
  EXPECT_EQ(f.readInt(), 0x12345678);
  EXPECT_FLOAT_EQ(f.readFloat(), 1.0f);
  EXPECT_EQ(f.readInt(), 0);
  EXPECT_EQ(f.readDouble(), 0.0);
}

TEST(File, StringFormRoundTripsAndIsBoundedByTheFile) {
  sbtest::TempDir dir;
  {
    File w(dir.file("s.bin").c_str(), "wb");
    EXPECT_EQ(w.write(std::string("xyz")), 5u);
  }
  EXPECT_EQ(sbtest::readFile(dir.file("s.bin")), std::string("\x04\x00\x00\x00xyz\x00", 8));
  File r(dir.file("s.bin").c_str(), "rb");
  EXPECT_EQ(r.readStdString(), "xyz");

  // A count far past the end of the data reads only what is there.
  sbtest::writeFile(dir.file("bad.bin"), std::string("\xFF\xFF\xFF\x7F" "ab", 6));
  File bad(dir.file("bad.bin").c_str(), "rb");
  EXPECT_EQ(bad.readStdString(), "ab");
  EXPECT_EQ(bad.readInt(), 0);
}

TEST(File, ReadFile2BufFromThePositionWithATerminator) {
  sbtest::TempDir dir;
  sbtest::writeFile(dir.file("ten"), "0123456789");
  sbtest::writeFile(dir.file("empty"), "");
  File f(dir.file("ten").c_str(), "rb");
  f.seek(4, 0);
  File::FBuffer buf;
  ASSERT_TRUE(f.readFile2Buf(&buf));
  EXPECT_EQ(buf.size, 6u);
  EXPECT_STREQ((const char*)buf.data, "456789");
  File::releaseFileBuf(&buf);
  EXPECT_EQ(buf.data, nullptr);

  File e(dir.file("empty").c_str(), "rb");
  EXPECT_FALSE(e.readFile2Buf(&buf));
  EXPECT_EQ(buf.data, nullptr);
  File closed;
  EXPECT_FALSE(closed.readFile2Buf(&buf));
  EXPECT_EQ(closed.getFileSize(), 0);
}

// The read system calls this process has made, as the kernel counts them.
long readCalls() {
  std::ifstream io("/proc/self/io");
  std::string key;
  long value = -1;
  while (io >> key >> value)
    if (key == "syscr:") return value;
  return -1;
}

TEST(File, AFileReadIsReadWholeOnceWhateverItsReaderAsks) {
  sbtest::TempDir dir;
  const std::string path = dir.file("big.bin");
  ASSERT_TRUE(sbtest::writeFile(path, std::string(10000, 'a') + "\nend"));
  if (readCalls() < 0) GTEST_SKIP() << "no read count in /proc/self/io";
  // What reading the count costs, asked twice with nothing between.
  const long a = readCalls(), b = readCalls();
  const long counting = b - a;
  File f(path.c_str(), "rb");
  ASSERT_TRUE(f.isOpened());
  EXPECT_EQ(f.getFileSize(), 10004);  // known from the open, nothing read
  char small[100];
  ASSERT_EQ(f.read(small, 1, sizeof small), sizeof small);
  // Changed on the disk after the first read: the bytes read at once stay.
  {
    std::FILE* w = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(w, nullptr);
    std::fseek(w, 8000, SEEK_SET);
    std::fputs("bbbb", w);
    std::fclose(w);
  }
  const long before = readCalls();
  std::string rest;
  while (f.read(small, 1, 1) == 1) rest += small[0];
  EXPECT_TRUE(f.eof());
  EXPECT_EQ(rest, std::string(9900, 'a') + "\nend");
  ASSERT_EQ(f.seek(-3, SEEK_END), 0);
  char line[16];
  EXPECT_STREQ(f.gets(line, sizeof line), "end");
  ASSERT_EQ(f.seek(0, SEEK_SET), 0);
  EXPECT_EQ(f.readChar(), 'a');
  const long after = readCalls();
  // No read of the file after the first: what was counted is the counting.
  EXPECT_EQ(after - before, counting);
}

TEST(File, AReaderAskingForAllOfItOrAHeaderAndTheRestGetsOneReadIntoItsOwnBuffers) {
  sbtest::TempDir dir;
  const std::string path = dir.file("image.bin");
  const std::string bytes = "HEAD" + std::string(5000, 'p') + "tail";
  ASSERT_TRUE(sbtest::writeFile(path, bytes));
  if (readCalls() < 0) GTEST_SKIP() << "no read count in /proc/self/io";
  const long a = readCalls(), b = readCalls();
  const long counting = b - a;
  struct Case {
    const char* name;
    std::size_t head;  // 0: one read asking for more than the file holds
    long reads;        // read calls the reading made
  } cases[] = {
      {"all of it, asked for with room to spare", 0, 1},
      {"a header and the rest", 4, 1},
      {"a header and less than the rest: read whole, then served", 4, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    File f(path.c_str(), "rb");
    ASSERT_TRUE(f.isOpened());
    std::string head(c.head, '?'), rest(bytes.size() + 10, '?');
    const bool less = std::string(c.name).find("less") != std::string::npos;
    const std::size_t restBytes = less ? bytes.size() - c.head - 4 : bytes.size() - c.head;
    const long before = readCalls();
    if (c.head == 0) {
      EXPECT_EQ(f.read(&rest[0], 1, (unsigned)rest.size()), bytes.size());
      EXPECT_TRUE(f.eof());
      rest.resize(bytes.size());
    } else {
      ASSERT_TRUE(f.read(&head[0], c.head, &rest[0], restBytes));
      rest.resize(restBytes);
    }
    EXPECT_EQ(readCalls() - before - counting, c.reads);
    EXPECT_EQ(head + rest, bytes.substr(0, c.head + restBytes));
    // The stream goes on as if the bytes were held: what is left, then,
    // seeking back, the file again.
    char four[4];
    EXPECT_EQ(f.read(four, 1, 4), less ? 4u : 0u);
    ASSERT_EQ(f.seek(-4, SEEK_END), 0);
    ASSERT_EQ(f.read(four, 1, 4), 4u);
    EXPECT_EQ(std::string(four, 4), "tail");
    ASSERT_EQ(f.seek(0, SEEK_SET), 0);
    EXPECT_EQ(f.readChar(), 'H');
    File::FBuffer buf;
    ASSERT_TRUE(f.readFile2Buf(&buf));
    EXPECT_EQ(std::string((const char*)buf.data, buf.size), bytes.substr(1));
    File::releaseFileBuf(&buf);
  }
  // A header and a rest past the file's end: false, what is there read.
  File f(path.c_str(), "rb");
  char head[4];
  std::string rest(bytes.size(), '?');
  EXPECT_FALSE(f.read(head, sizeof head, &rest[0], rest.size()));
  EXPECT_EQ(std::string(head, 4), "HEAD");
  EXPECT_TRUE(f.eof());
}

TEST(File, ReadingActsAsAStreamAtItsEndsAndSeeks) {
  sbtest::TempDir dir;
  ASSERT_TRUE(sbtest::writeFile(dir.file("l"), "one\ntwo\nthree"));
  File f(dir.file("l").c_str(), "r");
  char line[8];
  EXPECT_STREQ(f.gets(line, sizeof line), "one\n");
  EXPECT_EQ(f.tell(), 4);
  EXPECT_STREQ(f.gets(line, 3), "tw");  // at most n - 1 characters
  EXPECT_STREQ(f.gets(line, sizeof line), "o\n");
  EXPECT_FALSE(f.eof());
  EXPECT_STREQ(f.gets(line, sizeof line), "three");  // the last line, without its line end
  EXPECT_TRUE(f.eof());
  EXPECT_EQ(f.gets(line, sizeof line), nullptr);
  EXPECT_EQ(f.seek(-1, SEEK_SET), -1);
  EXPECT_EQ(f.seek(-2, SEEK_CUR), 0);  // seeking clears the end
  EXPECT_FALSE(f.eof());
  unsigned short pair[4];
  EXPECT_EQ(f.read(pair, 2, 4), 1u);  // whole items only: "ee"
  EXPECT_TRUE(f.eof());
  EXPECT_FALSE(f.error());
  EXPECT_EQ(f.write("x", 1, 1), 0u);  // opened for reading
  ASSERT_EQ(f.seek(100, SEEK_SET), 0);  // past the end: nothing there
  EXPECT_EQ(f.read(pair, 1, 1), 0u);
  EXPECT_EQ(f.readUInt(), 0u);

  // Read straight into the caller's buffer: the bytes are then the caller's.
  File whole(dir.file("l").c_str(), "rb");
  File::FBuffer buf;
  ASSERT_TRUE(whole.readFile2Buf(&buf));
  EXPECT_EQ(buf.size, 13u);
  EXPECT_STREQ((const char*)buf.data, "one\ntwo\nthree");
  File::releaseFileBuf(&buf);
  EXPECT_TRUE(whole.eof());
  ASSERT_EQ(whole.seek(0, SEEK_SET), 0);
  EXPECT_EQ(whole.read(line, 1, 1), 0u);
  EXPECT_EQ(whole.getFileSize(), 13);
}

TEST(File, AFileLargerThanAReadHoldsIsRefusedNamedAndNotRead) {
  sbtest::TempDir dir;
  const std::string path = dir.file("huge.bin");
  {
    // Sparse: its size without its bytes.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, (off_t)File::kMaxReadBytes + 1), 0);
    ::close(fd);
  }
  testing::internal::CaptureStdout();
  File f(path.c_str(), "rb");
  const std::string said = testing::internal::GetCapturedStdout();
  EXPECT_FALSE(f.isOpened());
  EXPECT_NE(said.find("File \"" + path + "\" refused: it is larger than 64 MiB"), std::string::npos) << said;
}

TEST(File, PathNormalisation) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"a/b/../q", "a/q"},
      {"/x/y/../../z", "/z"},
      {"../data\\img.png", "../data/img.png"},
      {"ab/../q", "ab/../q"},
      {"a/../q", "a/../q"},
  };
  for (const Case& c : cases) {
    std::string p = c.in;
    EXPECT_TRUE(File::checkFilePath(p, 1)) << c.in;
    EXPECT_EQ(p, c.out) << c.in;
  }
  std::string back = "a\\b";
  EXPECT_FALSE(File::checkFilePath(back, 2));
  EXPECT_EQ(back, "a\\b");
}

TEST(File, ReadingConvertsBackslashesWritingKeepsThePath) {
  sbtest::TempDir dir;
  sbtest::writeFile(dir.file("in.txt"), "hello");
  std::string winPath = dir.path() + "sub\\..\\in.txt";
  // "sub" does not exist, but folding the parent step makes the path valid.
  File r(winPath.c_str(), "rb");
  EXPECT_TRUE(r.isOpened());
  File w((dir.path() + "odd\\name").c_str(), "wb");
  ASSERT_TRUE(w.isOpened());
  w.close();
  EXPECT_FALSE(File::isFileExist((dir.path() + "odd\\name").c_str()));  // read side normalises
  EXPECT_EQ(::access((dir.path() + "odd\\name").c_str(), F_OK), 0);  // literal name
}

TEST(File, StatQueries) {
  sbtest::TempDir dir;
  sbtest::writeFile(dir.file("f"), "x");
  EXPECT_TRUE(File::getFileStat(dir.file("f").c_str(), nullptr, nullptr, nullptr));
  unsigned a = 0, m = 0, c = 0;
  EXPECT_TRUE(File::getFileStat(dir.file("f").c_str(), &a, &m, &c));
  EXPECT_GT(m, 1600000000u);
  EXPECT_FALSE(File::isFileExist(dir.file("missing").c_str()));
  EXPECT_FALSE(File::isFileExist(nullptr));
}

TEST(File, AppendAddsToTheEndAndReopeningClosesTheAtomicStream) {
  sbtest::TempDir dir;
  File f;
  ASSERT_TRUE(f.open(dir.file("log").c_str(), "a"));
  f.write("one", 1, 3);
  ASSERT_TRUE(f.open(dir.file("log").c_str(), "a"));  // closes (commits) the first stream
  f.write("two", 1, 3);
  f.close();
  EXPECT_EQ(sbtest::readFile(dir.file("log")), "onetwo");
  File w(dir.file("log").c_str(), "w");
  w.write("new", 1, 3);
  w.close();
  EXPECT_EQ(sbtest::readFile(dir.file("log")), "new");
}

TEST(File, LineReadersSkipCommentLines) {
  sbtest::TempDir dir;
  sbtest::writeFile(dir.file("l"), "// comment\nfirst\n/skip\nsecond\n");
  File f(dir.file("l").c_str(), "r");
  char* line = f.getNextLine();
  ASSERT_NE(line, nullptr);
  EXPECT_STREQ(line, "first\n");
  delete[] line;
  line = f.getNextLine();
  EXPECT_STREQ(line, "second\n");
  delete[] line;
  EXPECT_EQ(f.getNextLine(), nullptr);
}

// A save killed at any point must leave either the old or the new file whole.
TEST(File, SaveKilledAtRandomPointsLeavesOldOrNewFileWhole) {
  sbtest::TempDir dir;
  const std::string target = dir.file("Book.dat");
  const size_t kSize = 512 * 1024;
  auto content = [&](char gen) { return std::string(kSize, gen); };
  sbtest::writeFile(target, content('A'));

  auto save = [&](const std::string& data) {
    File f(target.c_str(), "wb");
    for (size_t off = 0; off < data.size(); off += 4096) f.write(data.data() + off, 1, 4096);
    f.close();
  };
  // Kill points spread over about three saves' time, so some land mid-save
  // and some after a finished one, however fast this machine's disk is.
  auto t0 = std::chrono::steady_clock::now();
  save(content('A'));
  int saveUs = (int)std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count();
  std::uniform_int_distribution<int> killAfter(0, 3 * saveUs + 1000);
  std::mt19937 rng(1234);
  int sawNew = 0;
  // On a loaded machine a forked saver may not finish one save inside the
  // window: further rounds wait longer until one has, so the test always sees
  // kills both before and after a finished save.
  for (int round = 0; round < 40 || (sawNew == 0 && round < 56); ++round) {
    std::string before = sbtest::readFile(target);
    char next = before[0] == 'Z' ? 'A' : (char)(before[0] + 1);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::string data = content(next);
      for (;;) save(data);  // keep saving until killed
    }
    const int extra = round - 40;
    ::usleep(extra < 0 ? killAfter(rng)
                       : (useconds_t)std::min<long long>(5000000, (3LL * saveUs + 1000) << std::min(extra, 12)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    std::string after = sbtest::readFile(target);
    ASSERT_EQ(after.size(), kSize) << "round " << round;
    ASSERT_EQ(after.find_first_not_of(after[0]), std::string::npos) << "mixed content in round " << round;
    ASSERT_TRUE(after[0] == before[0] || after[0] == next);
    if (after[0] == next) ++sawNew;
  }
  EXPECT_GT(sawNew, 0);  // some saves completed, so kills did land mid-way and after
}

}  // namespace
