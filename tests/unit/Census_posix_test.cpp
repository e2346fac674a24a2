// pelmora-census end to end on the generated sample data, checked against our own count of the
// same folders made here with std::filesystem.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "fixtures/TempDir.h"

namespace pelmora::test {
namespace {

struct Result {
  int status = -1;
  std::string out, err;
};

// Runs the census built beside this test program, with WINEPREFIX set to prefix.
Result RunCensus(const fs::path& prefix, const std::string& args, const TempDir& tmp) {
  char self[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  self[n > 0 ? n : 0] = '\0';
  const fs::path census = fs::path(self).parent_path().parent_path() / "cli" / "pelmora-census";
  const fs::path err = tmp.Path() / "stderr.txt";
  const std::string command =
      "WINEPREFIX='" + Utf8(prefix) + "' '" + Utf8(census) + "' " + args + " 2>'" + Utf8(err) + "'";
  Result result;
  FILE* pipe = popen(command.c_str(), "r");
  char buffer[4096];
  for (std::size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    result.out.append(buffer, got);
  const int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.err = ReadBytes(err).value_or("");
  return result;
}

std::vector<std::vector<std::string>> Rows(const std::string& tsv) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(tsv);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> cells(1);
    for (const char c : line) {
      if (c == '\t') {
        cells.emplace_back();
      } else {
        cells.back() += c;
      }
    }
    rows.push_back(cells);
  }
  return rows;
}

// A TSV field read back: \t, \n, \r, \\ and \xHH stand for what they name, any other backslash
// for itself.
std::string Unescape(const std::string& cell) {
  std::string out;
  for (std::size_t i = 0; i < cell.size(); ++i) {
    const char next = i + 1 < cell.size() ? cell[i + 1] : '\0';
    if (cell[i] != '\\' || std::string_view("tnrx\\").find(next) == std::string_view::npos) {
      out += cell[i];
    } else if (next == 'x') {
      out += static_cast<char>(std::stoi(cell.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else {
      out += next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : '\\';
      ++i;
    }
  }
  return out;
}

struct Count {
  std::uint64_t folders = 0, files = 0, bytes = 0;
};

Count CountBelow(const fs::path& folder) {
  Count count;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_directory()) {
      ++count.folders;
    } else {
      ++count.files;
      count.bytes += entry.file_size();
    }
  }
  return count;
}

class Census : public testing::Test {
 protected:
  void SetUp() override {
    const char* source = std::getenv("PELMORA_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::string command = "python3 '" + std::string(source) + "/scripts/sample-data' '" +
                                Utf8(sample_.Path()) + "' >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }

  // Every row agrees with our own count of its folder; returns how many rows there were.
  void ExpectSampleRows(const std::string& tsv) {
    const auto rows = Rows(tsv);
    const std::string list = ReadBytes(sample_.Path() / "Data" / "Folder.lst").value_or("");
    std::size_t lines = 0;
    for (std::size_t at = 0; (at = list.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
    ASSERT_EQ(rows.size(), lines);
    ASSERT_GT(lines, 30u);
    int withoutAccount = 0;
    Count total;
    for (const auto& row : rows) {
      ASSERT_EQ(row.size(), 5u);
      std::string folder = Unescape(row[1]);
      SCOPED_TRACE(folder);
      for (char& c : folder) c = c == '\\' ? '/' : c;
      const Count want = CountBelow(sample_.Path() / "Data" / FromUtf8(folder));
      EXPECT_EQ(row[2], std::to_string(want.folders));
      EXPECT_EQ(row[3], std::to_string(want.files));
      EXPECT_EQ(row[4], std::to_string(want.bytes));
      withoutAccount += row[0].empty();
      total.files += want.files;
    }
    EXPECT_EQ(withoutAccount, 1);
    EXPECT_EQ(rows[0][0], "山田 太郎（仕事）");
    EXPECT_EQ(rows[0][1], "仕事\\受信箱");  // as written: no escape is needed
    EXPECT_GT(total.files, 300u);
  }

  TempDir sample_;
  TempDir scratch_;
};

TEST_F(Census, FindsTheDataFolderThroughThePrefixAndMatchesAnIndependentCount) {
  const Result r = RunCensus(sample_.Path() / "prefix", "--verbose", scratch_);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "pelmora-census: データフォルダ：M:\\Data\\\n");
  ExpectSampleRows(r.out);
}

TEST_F(Census, ReadsAGivenDataFolderAndPrintsJson) {
  const Result tsv = RunCensus(sample_.Path() / "prefix", "--data-dir 'M:\\Data'", scratch_);
  EXPECT_EQ(tsv.status, 0) << tsv.err;
  ExpectSampleRows(tsv.out);
  // A host path gets "/" as its separator; the lines' "\" still lead into the host's folders.
  const Result host =
      RunCensus(sample_.Path() / "prefix", "-v --data-dir '" + (sample_ / "Data") + "'", scratch_);
  EXPECT_EQ(host.status, 0) << host.err;
  EXPECT_EQ(host.err, "pelmora-census: データフォルダ：" + (sample_ / "Data") + "/\n");
  EXPECT_EQ(host.out, tsv.out);
  const Result json =
      RunCensus(sample_.Path() / "prefix", "--json --data-dir 'M:\\Data\\'", scratch_);
  EXPECT_EQ(json.status, 0) << json.err;
  EXPECT_TRUE(json.out.starts_with(
      "{\"dataDir\":\"M:\\\\Data\\\\\",\"status\":\" データフォルダ：M:\\\\Data\\\\\",\"rows\":[\n"
      "{\"account\":\"山田 太郎（仕事）\",\"folder\":\"仕事\\\\受信箱\",\"folders\":"))
      << json.out;
  EXPECT_TRUE(json.out.ends_with("],\"error\":null}\n")) << json.out;
}

TEST_F(Census, AnErrorPrintsTheRowsSoFarThenItsText) {
  fs::create_directories(scratch_.Path() / "data" / "ok");
  WriteBytes(scratch_.Path() / "data" / "Folder.lst", "ok\r\nbad\tname\r\nnever\r\n");
  const Result r =
      RunCensus(sample_.Path() / "prefix", "--data-dir '" + (scratch_ / "data") + "'", scratch_);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "\tok\t0\t0\t\n\tbad\\tname\t\t\t\n");
  // The path first, as du names what it could not read; its control bytes escaped.
  EXPECT_EQ(r.err, "pelmora-census: '" + (scratch_ / "data") +
                       "/bad\\x09name': パスに無効な文字が含まれています\n");

  const Result json = RunCensus(sample_.Path() / "prefix",
                                "--json --data-dir '" + (scratch_ / "nowhere") + "'", scratch_);
  EXPECT_EQ(json.status, 1);
  EXPECT_NE(json.out.find("\"rows\":[],\"error\":\"ファイル "), std::string::npos) << json.out;
}

// A host folder's name need not be UTF-8: it is used byte for byte, and printed as valid UTF-8.
// Its lines' names are found without regard to case, as through a drive.
TEST_F(Census, AGivenHostFolderIsUsedByteForByte) {
  const fs::path data = scratch_.Path() / "data\xFF\xFE";
  fs::create_directories(data / "ärger.mb" / "sub");
  WriteBytes(data / "ärger.mb" / "sub" / "mail.eml", "12345");
  WriteBytes(data / "Folder.lst", "\xEF\xBB\xBFÄRGER.MB\r\n");
  const std::string shown = Utf8(scratch_.Path()) + "/data\uFFFD\uFFFD/";
  const Result r =
      RunCensus(sample_.Path() / "prefix", "-v --data-dir '" + Utf8(data) + "'", scratch_);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "\tÄRGER.MB\t1\t1\t5\n");
  EXPECT_EQ(r.err, "pelmora-census: データフォルダ：" + shown + "\n");
  const Result json =
      RunCensus(sample_.Path() / "prefix", "--json --data-dir '" + Utf8(data) + "'", scratch_);
  EXPECT_TRUE(json.out.starts_with("{\"dataDir\":\"" + shown + "\"")) << json.out;
}

// Folder.lst lines and the data folder are Windows paths: normalised as Windows does, and found
// without regard to case for all of Unicode, through a drive or below a host folder alike (the
// same rows as the Windows build gives under Wine).
TEST_F(Census, PathsFollowWindowsRules) {
  const fs::path prefix = scratch_.Path() / "prefix";
  const fs::path data = prefix / "drive_c" / "pelmora" / "ärger";
  fs::create_directories(prefix / "dosdevices");
  fs::create_directory_symlink("../drive_c", prefix / "dosdevices" / "c:");
  for (const char* folder : {"a.mb/sub", "ärger.mb", "ｍａｉｌ/x", "αβγ"}) {
    fs::create_directories(data / FromUtf8(folder));
  }
  WriteBytes(data / "a.mb" / "f", "hello");
  WriteBytes(data / "ärger.mb" / "g", "12");
  WriteBytes(data / "Folder.lst",
             "\xEF\xBB\xBF"
             "A.MB\r\nÄRGER.mb\r\nＭＡＩＬ\r\nΑΒΓ\r\nnosuch\\..\\a.mb\r\na.mb.\r\na.mb \r\n");
  const std::string expected =
      "\tA.MB\t1\t1\t5\n"
      "\tÄRGER.mb\t0\t1\t2\n"
      "\tＭＡＩＬ\t1\t0\t0\n"
      "\tΑΒΓ\t0\t0\t0\n"
      "\tnosuch\\..\\a.mb\t1\t1\t5\n"
      "\ta.mb.\t1\t1\t5\n"
      "\ta.mb \t0\t0\t\n";  // found by the check, but its listing finds nothing
  for (const std::string& dataDir : {std::string("C:\\PELMORA\\ÄRGER"),
                                     std::string("C:\\nosuch\\..\\pelmora\\ärger\\"), Utf8(data)}) {
    SCOPED_TRACE(dataDir);
    const Result r = RunCensus(prefix, "--data-dir '" + dataDir + "'", scratch_);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, expected);
  }
}

TEST_F(Census, NoDataFolderEndsWithItsOwnStatus) {
  const Result r = RunCensus(scratch_.Path(), "--json", scratch_);  // an empty prefix
  EXPECT_EQ(r.status, 3);
  // The Parts' status, then where to look next: the prefix given has no DataDir.
  EXPECT_TRUE(
      r.err.starts_with("pelmora-census: データフォルダが見つかりません。\n"
                        "pelmora-census: the Wine prefix "))
      << r.err;
  EXPECT_NE(r.err.find("(WINEPREFIX) holds no DataDir"), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
  EXPECT_EQ(r.out,
            "{\"dataDir\":\"\",\"status\":\" データフォルダが見つかりません。\",\"rows\":[],"
            "\"error\":null}\n");
}

}  // namespace
}  // namespace pelmora::test
