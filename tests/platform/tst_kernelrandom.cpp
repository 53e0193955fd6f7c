// Random bytes from the kernel: short reads and interruptions are carried on, failures are
// reported, and the real source fills large buffers.
#include "platform/KernelRandom.h"

#include <QTest>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <vector>

using tessarind::platform::KernelRandom;

namespace {

// One answer of a scripted getrandom(2): `bytes` filled (at most what was asked), or -1 with
// `error`.
struct Answer {
    ssize_t bytes;
    int error = 0;
};

// A getrandom(2) that answers by `script`, filling with a counter so that the order of what
// arrived can be checked, and records the sizes it was asked for.
class ScriptedCall {
public:
    explicit ScriptedCall(std::vector<Answer> script) : script_(std::move(script)) {}

    KernelRandom::Call call() {
        return [this](void* buffer, std::size_t size) -> ssize_t {
            asked.push_back(size);
            const Answer answer = script_.at(next_++);
            if (answer.bytes < 0) {
                errno = answer.error;
                return -1;
            }
            const auto count = std::min(size, static_cast<std::size_t>(answer.bytes));
            auto* bytes = static_cast<std::uint8_t*>(buffer);
            for (std::size_t i = 0; i < count; ++i)
                bytes[i] = counter_++;
            return static_cast<ssize_t>(count);
        };
    }

    std::vector<std::size_t> asked;

private:
    std::vector<Answer> script_;
    std::size_t next_ = 0;
    std::uint8_t counter_ = 1;
};

std::vector<std::uint8_t> counted(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i + 1);
    return bytes;
}

} // namespace

class TestKernelRandom : public QObject {
    Q_OBJECT
private slots:
    void shortReadsAndInterruptionsFillTheWholeBuffer_data();
    void shortReadsAndInterruptionsFillTheWholeBuffer();
    void failuresAreReported_data();
    void failuresAreReported();
    void theKernelFillsLargeBuffers();
};

void TestKernelRandom::shortReadsAndInterruptionsFillTheWholeBuffer_data() {
    QTest::addColumn<std::vector<Answer>>("script");
    QTest::addColumn<std::vector<std::size_t>>("asked");
    QTest::newRow("all at once") << std::vector<Answer>{{16}} << std::vector<std::size_t>{16};
    QTest::newRow("short reads") << std::vector<Answer>{{5}, {1}, {10}}
                                 << std::vector<std::size_t>{16, 11, 10};
    QTest::newRow("interrupted before and between")
        << std::vector<Answer>{{-1, EINTR}, {7}, {-1, EINTR}, {-1, EINTR}, {9}}
        << std::vector<std::size_t>{16, 16, 9, 9, 9};
}

void TestKernelRandom::shortReadsAndInterruptionsFillTheWholeBuffer() {
    QFETCH(std::vector<Answer>, script);
    QFETCH(std::vector<std::size_t>, asked);
    ScriptedCall scripted(script);
    std::vector<std::uint8_t> buffer(16);
    KernelRandom(scripted.call()).fill(std::as_writable_bytes(std::span(buffer)));
    QVERIFY(buffer == counted(16));
    QVERIFY(scripted.asked == asked);
}

void TestKernelRandom::failuresAreReported_data() {
    QTest::addColumn<std::vector<Answer>>("script");
    QTest::addColumn<int>("error");
    QTest::newRow("no system call") << std::vector<Answer>{{-1, ENOSYS}} << ENOSYS;
    QTest::newRow("after a short read") << std::vector<Answer>{{4}, {-1, EFAULT}} << EFAULT;
    // The kernel never gives nothing for a non-empty request; a source that does is broken.
    QTest::newRow("nothing read") << std::vector<Answer>{{4}, {0}} << EIO;
}

void TestKernelRandom::failuresAreReported() {
    QFETCH(std::vector<Answer>, script);
    QFETCH(int, error);
    ScriptedCall scripted(script);
    std::vector<std::uint8_t> buffer(16);
    try {
        KernelRandom(scripted.call()).fill(std::as_writable_bytes(std::span(buffer)));
        QFAIL("no failure reported");
    } catch (const std::system_error& failure) {
        QCOMPARE(failure.code().value(), error);
    }
    QCOMPARE(scripted.asked.size(), script.size());
}

void TestKernelRandom::theKernelFillsLargeBuffers() {
    // Larger than one getrandom(2) call returns when a signal arrives (256 bytes); two fills
    // never agree, and no stretch is left as it was.
    constexpr std::size_t kSize = 1 << 20;
    std::vector<std::uint8_t> first(kSize, 0);
    std::vector<std::uint8_t> second(kSize, 0);
    const KernelRandom random;
    random.fill(std::as_writable_bytes(std::span(first)));
    random.fill(std::as_writable_bytes(std::span(second)));
    QVERIFY(first != second);
    // A run of 32 zero bytes comes by chance with probability 2^-256 per place.
    const std::vector<std::uint8_t> zeros(32, 0);
    QVERIFY(std::search(first.begin(), first.end(), zeros.begin(), zeros.end()) == first.end());
}

QTEST_GUILESS_MAIN(TestKernelRandom)
#include "tst_kernelrandom.moc"
