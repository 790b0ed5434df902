// Microbenchmarks of the inner steps of opening a group, on real 1993
// articles: reading header values, turning Date: values into keys, putting
// 600 rows into thread order, and drawing one selection page (the terminal
// writes to /dev/null, so the write call is part of the figure).
//
// The articles are copied from the shared corpus into a scratch directory
// under /tmp when the program starts, and removed when it ends.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/build_profile.h"
#include "scan/article_date.h"
#include "scan/article_header.h"
#include "scan/article_order.h"
#include "scan/article_table.h"
#include "select/selection_page.h"
#include "terminal/terminal.h"

namespace fs = std::filesystem;

namespace {

/// Headers the scan asks for, in its order.
const char* const ScanHeaders[] = {"subject:", "from:", "newsgroups:", "references:", "date:"};

/// One real article: where its copy lies and its first bytes.
struct Article {
  std::string path;
  std::string head;  ///< the first HeaderBufferSize bytes
};

/// A saved row of the article table, to put the scan's order back.
struct Row {
  ShortString<14> fileName;
  ShortString<20> author;
  ShortString<8> dateKey;
  ShortString<70> subject;
  int16_t depth = 0;
  int16_t sizeKb = 0;
};

struct Corpus {
  std::string scratch;
  std::vector<Article> articles;
  std::vector<std::string> dates;
  std::vector<Row> rows;  ///< MaxArticles rows as the scan leaves them
};

Corpus corpus;

/// Up to count articles of the shared corpus, round-robin over its groups.
std::vector<std::string> corpusPaths(std::size_t count) {
  std::vector<std::vector<std::string>> groups;
  std::vector<fs::path> dirs;
  for (const auto& entry : fs::directory_iterator(VANTREL_SHARED_DIR "/usenet-1993"))
    if (entry.is_directory()) dirs.push_back(entry.path());
  std::sort(dirs.begin(), dirs.end());
  for (const auto& dir : dirs) {
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(dir)) files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    groups.push_back(std::move(files));
  }
  std::vector<std::string> paths;
  for (std::size_t i = 0; paths.size() < count; ++i) {
    bool any = false;
    for (const auto& files : groups) {
      if (i < files.size() && paths.size() < count) {
        paths.push_back(files[i]);
        any = true;
      }
    }
    if (!any) break;
  }
  return paths;
}

/// The row the scan would store for an article.
Row scannedRow(const Article& article, int number) {
  Row row;
  row.fileName.assign(std::to_string(number));
  std::string subject = findHeader(article.path, "subject:").value;
  row.author = authorText(findHeader(article.path, "from:").value);
  ShortString<70> cut;
  cut.assign(subject);
  std::string text = cut.str();
  while (text.compare(0, 4, "Re: ") == 0) {
    ++row.depth;
    text.erase(0, 4);
  }
  row.subject.assign(text);
  referencesDepth(article.path, row.depth);
  row.dateKey = dateKeyOf(findHeader(article.path, "date:").value);
  row.sizeKb = static_cast<int16_t>((fs::file_size(article.path) + 1023) / 1024);
  return row;
}

void loadRows() {
  articleTable.count = static_cast<int16_t>(corpus.rows.size());
  for (std::size_t i = 0; i < corpus.rows.size(); ++i) {
    int r = static_cast<int>(i) + 1;
    const Row& row = corpus.rows[i];
    articleFileName(r) = row.fileName;
    articleAuthor(r) = row.author;
    articleDateKey(r) = row.dateKey;
    articleTable.subject[r] = row.subject;
    articleTable.threadDepth[r] = row.depth;
    articleTable.sizeKb[r] = row.sizeKb;
    articleTable.selected[r] = false;
  }
}

bool setUp() {
  if (!fs::is_directory(VANTREL_SHARED_DIR "/usenet-1993")) {
    std::fprintf(stderr, "micro_bench: the article corpus is missing\n");
    return false;
  }
  char dirTemplate[] = "/tmp/vantrel-micro-XXXXXX";
  if (::mkdtemp(dirTemplate) == nullptr) return false;
  corpus.scratch = dirTemplate;
  int number = 0;
  for (const std::string& from : corpusPaths(MaxArticles)) {
    Article article;
    article.path = corpus.scratch + "/" + std::to_string(++number);
    fs::copy_file(from, article.path);
    std::string bytes;
    {
      std::FILE* file = std::fopen(article.path.c_str(), "rb");
      if (file == nullptr) return false;
      char buffer[HeaderBufferSize];
      std::size_t got = std::fread(buffer, 1, sizeof buffer, file);
      std::fclose(file);
      article.head.assign(buffer, got);
    }
    corpus.articles.push_back(article);
  }
  if (!takeArticleBlocks()) return false;
  for (std::size_t i = 0; i < corpus.articles.size(); ++i) {
    corpus.dates.push_back(findHeader(corpus.articles[i].path, "date:").value);
    corpus.rows.push_back(scannedRow(corpus.articles[i], static_cast<int>(i) + 1));
  }
  articleTable.group = "bench.spool";
  // The terminal writes to /dev/null, as a serial channel would write to its line.
  ::setenv("VANTREL_COM1", "/dev/null", 1);
  termOpenChannel(false, 0);
  return true;
}

/// Puts an article's first bytes in the header cache, as its first lookup would.
void cacheHead(const Article& article) {
  headerCache.cachedPath.assign(article.path);
  headerCache.bufferLength = static_cast<int16_t>(article.head.size());
  std::memcpy(headerCache.buffer, article.head.data(), article.head.size());
}

// The five lookups the scan makes for one article, its file read by the first.
void BM_FindHeaderScanOneArticle(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) {
    const Article& article = corpus.articles[i++ % corpus.articles.size()];
    for (const char* name : ScanHeaders)
      benchmark::DoNotOptimize(findHeader(article.path, name).value);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindHeaderScanOneArticle);

// The same five lookups over heads already in the cache: the parsing alone.
void BM_FindHeaderParseOneHead(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) {
    cacheHead(corpus.articles[i++ % corpus.articles.size()]);
    for (const char* name : ScanHeaders)
      benchmark::DoNotOptimize(findHeader(headerCache.cachedPath.str(), name).value);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindHeaderParseOneHead);

// The one pass the scan makes over a head already in the cache, for the same
// five headers.
void BM_ScanHeadersOnePass(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) {
    cacheHead(corpus.articles[i++ % corpus.articles.size()]);
    benchmark::DoNotOptimize(scanHeadersOfCachedHead());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScanHeadersOnePass);

void BM_DateKeyOf(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(dateKeyOf(corpus.dates[i++ % corpus.dates.size()]));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DateKeyOf);

// Thread order of MaxArticles rows (600 in this build) as the scan left them.
void BM_OrderArticles(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    loadRows();
    state.ResumeTiming();
    orderArticles();
    benchmark::ClobberMemory();
  }
  state.counters["rows"] = static_cast<double>(corpus.rows.size());
}
BENCHMARK(BM_OrderArticles)->Unit(benchmark::kMicrosecond);

// One selection page composed and written, as the screen draws it.
void BM_DrawSelectionPage(benchmark::State& state) {
  loadRows();
  orderArticles();
  SelectionState page;
  page.topIndex = 1;
  for (auto _ : state) {
    drawSelectionPage(page);
    termFlush();
  }
}
BENCHMARK(BM_DrawSelectionPage);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (!setUp()) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  fs::remove_all(corpus.scratch, ignored);
  return 0;
}
