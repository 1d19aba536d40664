// A 200 MiB file through POST /file/upload of the real server, next to the
// same file put straight into the S3 server by curl, in alternating rounds:
//
//   memory      the rise of the server's peak resident set (VmHWM) over all
//               rounds; the upload streams in parts, so it must stay under
//               40 MiB whatever the file's size
//   throughput  server MiB/s ÷ direct MiB/s, both sent by the curl tool
//
//   bench-upload [MiB] [rounds]     defaults: 200 MiB, 2 rounds
//
// Needs the MES_TEST_* variables of the API tests (bench/run sets them).
#include <fmt/format.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures.h"
#include "stack.h"

namespace mes::bench {
namespace {

namespace fs = std::filesystem;

constexpr long kRssTargetMiB = 40;
constexpr const char* kDirectBucket = "bench-direct";

std::string shellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Random bytes, so that nothing on the way can make the file smaller.
void writeFile(const fs::path& path, long mebibytes) {
    std::ofstream out(path, std::ios::binary);
    std::mt19937_64 random(42);
    std::vector<uint64_t> chunk(1 << 17);  // 1 MiB
    for (long i = 0; i < mebibytes; ++i) {
        for (auto& word : chunk) word = random();
        out.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(chunk.size() * 8));
    }
    if (!out) giveUp("cannot write " + path.string());
}

struct Transfer {
    long status = 0;
    double seconds = 0;
    std::string body;
};

// One curl run: its extra arguments, then the status and the time it reports.
Transfer curl(const std::string& arguments, const fs::path& bodyFile) {
    std::istringstream out(commandOutput("curl -sS --noproxy '*' -H 'Expect:' -o " + shellQuoted(bodyFile) +
                                         " -w '%{http_code} %{time_total}' " + arguments));
    Transfer t;
    out >> t.status >> t.seconds;
    std::ifstream body(bodyFile);
    t.body.assign(std::istreambuf_iterator<char>(body), {});
    return t;
}

std::string s3Base() { return "http://127.0.0.1:" + test::testEnv("MES_TEST_S3_PORT"); }
// curl does not hash a streamed body; S3 accepts it unsigned.
std::string s3Signing() {
    return "--aws-sigv4 'aws:amz:us-east-1:s3' --user S3RVER:S3RVER -H 'x-amz-content-sha256: UNSIGNED-PAYLOAD' ";
}

void makeDirectBucket(const fs::path& bodyFile) {
    Transfer made = curl("-X PUT " + s3Signing() + s3Base() + "/" + kDirectBucket, bodyFile);
    // 409: left from an earlier run against the same services.
    if (made.status != 200 && made.status != 409)
        giveUp(fmt::format("creating bucket {} answered {}: {}", kDirectBucket, made.status, made.body));
}

Transfer uploadThroughServer(const test::ServerProcess& server, const std::string& cookie, const fs::path& file,
                             const fs::path& bodyFile) {
    Transfer t = curl("-H " + shellQuoted("Cookie: " + cookie) + " -F " +
                          shellQuoted("file=@" + file.string() + ";type=application/octet-stream") + " " +
                          server.baseUrl() + "/file/upload",
                      bodyFile);
    if (t.status != 200 || t.body.find("\"success\"") == std::string::npos)
        giveUp(fmt::format("upload through the server answered {}: {}", t.status, t.body));
    return t;
}

Transfer uploadDirect(const fs::path& file, int round, const fs::path& bodyFile) {
    Transfer t = curl(s3Signing() + "-T " + shellQuoted(file.string()) + " " + s3Base() + "/" + kDirectBucket +
                          "/round-" + std::to_string(round) + ".bin",
                      bodyFile);
    if (t.status != 200) giveUp(fmt::format("direct upload answered {}: {}", t.status, t.body));
    return t;
}

// A directory of its own, removed however the benchmark ends: held in a
// static, it is also removed when giveUp calls std::exit.
struct ScratchDir {
    fs::path path;
    ~ScratchDir() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

long peakKiB(pid_t pid) {
    auto hwm = procStatusKiB(pid, "VmHWM");
    if (!hwm) giveUp("cannot read VmHWM of the server");
    return *hwm;
}

}  // namespace
}  // namespace mes::bench

int main(int argc, char** argv) {
    using namespace mes::bench;
    const long mebibytes = argc > 1 ? std::atol(argv[1]) : 200;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 2;
    if (mebibytes <= 0 || rounds <= 0) giveUp("usage: bench-upload [MiB] [rounds]");

    auto server = startServer();
    mes::test::Db db;
    const std::string cookie = mes::test::loginNewAdmin(*server, db).cookie;
    if (cookie.empty() || harnessFailed()) giveUp("logging in failed");

    static const ScratchDir scratch{fs::temp_directory_path() / ("mes-bench-upload-" + std::to_string(getpid()))};
    const fs::path& dir = scratch.path;
    fs::create_directories(dir);
    const fs::path file = dir / "upload.bin", small = dir / "small.bin", bodyFile = dir / "answer.txt";
    writeFile(file, mebibytes);
    writeFile(small, 1);
    makeDirectBucket(bodyFile);
    // The first upload creates the server's bucket; it is not part of the figure.
    uploadThroughServer(*server, cookie, small, bodyFile);

    const long peakBefore = peakKiB(server->pid());
    double serverSeconds = 0, directSeconds = 0;
    for (int round = 0; round < rounds; ++round) {
        const double direct = uploadDirect(file, round, bodyFile).seconds;
        const double through = uploadThroughServer(*server, cookie, file, bodyFile).seconds;
        std::cout << fmt::format("round {}: direct {:.2f} s, through the server {:.2f} s\n", round + 1, direct,
                                 through);
        directSeconds += direct;
        serverSeconds += through;
    }
    const long peakAfter = peakKiB(server->pid());

    const double sent = static_cast<double>(mebibytes) * rounds;
    const double serverRate = sent / serverSeconds, directRate = sent / directSeconds;
    const double riseMiB = static_cast<double>(peakAfter - peakBefore) / 1024;
    std::cout << fmt::format(
        "figure upload-memory: server peak RSS {:.1f} MiB -> {:.1f} MiB, rise {:.1f} MiB for a {} MiB file "
        "(target < {} MiB: {})\n",
        peakBefore / 1024.0, peakAfter / 1024.0, riseMiB, mebibytes, kRssTargetMiB,
        riseMiB < kRssTargetMiB ? "met" : "MISSED");
    std::cout << fmt::format(
        "figure upload-throughput: through the server {:.1f} MiB/s vs curl straight to S3 {:.1f} MiB/s = {:.2f}\n",
        serverRate, directRate, serverRate / directRate);
    return harnessFailed() ? 1 : 0;
}
