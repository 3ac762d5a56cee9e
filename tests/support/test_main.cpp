#include <QApplication>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Every failed check once more after the run, each on one line: a log kept only by its end (a CI run's
// record) still says what failed and by how much.
class FailureRecap : public ::testing::EmptyTestEventListener {
public:
    // The test's name is kept here, as gtest's own lock is held while a result is reported.
    void OnTestStart(const ::testing::TestInfo& test) override {
        m_test = std::string(test.test_suite_name()) + "." + test.name();
    }
    void OnTestEnd(const ::testing::TestInfo&) override { m_test = "(outside a test)"; }

    void OnTestPartResult(const ::testing::TestPartResult& result) override {
        if (!result.failed())
            return;
        std::string line = m_test + " at " + (result.file_name() == nullptr ? "?" : result.file_name()) +
                           ":" + std::to_string(result.line_number()) + ": ";
        for (const char* c = result.message(); *c != '\0'; ++c)
            line += *c == '\n' ? ' ' : *c;
        constexpr std::size_t Longest = 600;
        if (line.size() > Longest)
            line = line.substr(0, Longest) + "...";
        m_lines.push_back(std::move(line));
    }

    void print() const {
        if (m_lines.empty())
            return;
        std::printf("Failed checks, %zu:\n", m_lines.size());
        for (const std::string& line : m_lines)
            std::printf("  %s\n", line.c_str());
        std::fflush(stdout);
    }

private:
    std::string m_test = "(outside a test)";
    std::vector<std::string> m_lines;
};

} // namespace

// Every test program runs its tests inside one QApplication (offscreen platform, set by the test command).
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    QApplication::setApplicationName("Tunedeck");
    auto* recap = new FailureRecap;
    ::testing::UnitTest::GetInstance()->listeners().Append(recap);
    const int result = RUN_ALL_TESTS();
    recap->print();
    return result;
}
