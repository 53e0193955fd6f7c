// The password generator: its rules for every length, the uniformity of what it draws, its
// handling of the random bytes, and the strength estimate shown beside it.
#include "passwords/CharacterClasses.h"
#include "passwords/ChiSquare.h"
#include "passwords/PasswordGenerator.h"
#include "passwords/PasswordStrength.h"

#include <QTest>

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

using tessarind::passwords::estimatedStrengthBits;
using tessarind::passwords::kCharacterClasses;
using tessarind::passwords::PasswordGenerator;
using tessarind::testing::chiSquarePValue;
using tessarind::testing::chiSquareStatistic;

namespace {

// A test that draws from the kernel fails by chance with about this probability.
constexpr double kFalseFailure = 1e-6;

constexpr std::string_view kLookAlikes = "lIO01|";

std::size_t alphabetSize() {
    std::size_t size = 0;
    for (std::string_view characterClass : kCharacterClasses)
        size += characterClass.size();
    return size;
}

// Which class a character belongs to, or -1.
int classOf(char character) {
    for (std::size_t index = 0; index < kCharacterClasses.size(); ++index) {
        if (kCharacterClasses[index].find(character) != std::string_view::npos)
            return static_cast<int>(index);
    }
    return -1;
}

std::vector<std::string> drawPasswords(int count, int length) {
    PasswordGenerator generator;
    std::vector<std::string> passwords;
    passwords.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        passwords.push_back(generator.generate(length));
    return passwords;
}

// The chance that the character at one position of a password belongs to each class, given
// that the password holds every class: every string over the whole set counts the same, and
// the strings that miss a class are taken out by inclusion and exclusion.
std::array<double, 4> classChanceAtAPosition(int length) {
    const double total = static_cast<double>(alphabetSize());
    constexpr unsigned kClasses = 4;
    // The chance that `positions` characters hold every class outside `free` (a class mask).
    auto coverAllBut = [&](unsigned free, int positions) {
        double chance = 0.0;
        for (unsigned missing = 0; missing < (1U << kClasses); ++missing) {
            if ((missing & free) != 0)
                continue;
            double missingSize = 0.0;
            for (unsigned c = 0; c < kClasses; ++c) {
                if ((missing & (1U << c)) != 0)
                    missingSize += static_cast<double>(kCharacterClasses[c].size());
            }
            const double sign = (std::popcount(missing) % 2 == 0) ? 1.0 : -1.0;
            chance += sign * std::pow((total - missingSize) / total, positions);
        }
        return chance;
    };
    const double valid = coverAllBut(0, length);
    std::array<double, 4> chances{};
    for (unsigned c = 0; c < kClasses; ++c) {
        chances[c] = static_cast<double>(kCharacterClasses[c].size()) / total *
                     coverAllBut(1U << c, length - 1) / valid;
    }
    return chances;
}

// A random source that hands out `script` over and over.
PasswordGenerator::RandomBytes scripted(std::vector<std::uint8_t> script) {
    return [script = std::move(script), next = std::size_t{0}](std::span<std::byte> bytes) mutable {
        for (std::byte& byte : bytes) {
            byte = static_cast<std::byte>(script[next]);
            next = (next + 1) % script.size();
        }
    };
}

} // namespace

class TestPasswordGenerator : public QObject {
    Q_OBJECT
private slots:
    void chiSquarePValueMatchesTheTables_data();
    void chiSquarePValueMatchesTheTables();

    void everyPasswordKeepsTheRules_data();
    void everyPasswordKeepsTheRules();
    void theDefaultLengthIsTwenty();
    void lengthsOutsideTheRangeAreRefused_data();
    void lengthsOutsideTheRangeAreRefused();
    void charactersAreUniformWithinEachClass();
    void classesAreUnbiasedAtEveryPosition_data();
    void classesAreUnbiasedAtEveryPosition();
    void bytesThatWouldFavourSomeCharactersAreDropped_data();
    void bytesThatWouldFavourSomeCharactersAreDropped();

    void strengthRanksPasswords_data();
    void strengthRanksPasswords();
    void generatedPasswordsAreStrong();
};

void TestPasswordGenerator::chiSquarePValueMatchesTheTables_data() {
    QTest::addColumn<double>("statistic");
    QTest::addColumn<int>("degrees");
    QTest::addColumn<double>("pValue");
    // Values from the printed tables of the chi-square distribution.
    QTest::newRow("1 df, 5%") << 3.841 << 1 << 0.05;
    QTest::newRow("3 df, 1%") << 11.345 << 3 << 0.01;
    QTest::newRow("10 df, 50%") << 9.342 << 10 << 0.5;
    QTest::newRow("30 df, 0.1%") << 59.703 << 30 << 0.001;
    QTest::newRow("3 df, 1e-6") << 30.664 << 3 << 1e-6;
}

void TestPasswordGenerator::chiSquarePValueMatchesTheTables() {
    QFETCH(double, statistic);
    QFETCH(int, degrees);
    QFETCH(double, pValue);
    const double computed = chiSquarePValue(statistic, degrees);
    QVERIFY2(std::fabs(computed - pValue) < pValue * 0.01, qPrintable(QString::number(computed)));
}

void TestPasswordGenerator::everyPasswordKeepsTheRules_data() {
    QTest::addColumn<int>("length");
    QTest::newRow("shortest") << 4;
    QTest::newRow("five") << 5;
    QTest::newRow("twenty") << 20;
    QTest::newRow("sixty-four") << 64;
    QTest::newRow("longest a box holds") << 255;
}

void TestPasswordGenerator::everyPasswordKeepsTheRules() {
    QFETCH(int, length);
    const std::vector<std::string> passwords = drawPasswords(300, length);
    for (const std::string& password : passwords) {
        QCOMPARE(static_cast<int>(password.size()), length);
        std::array<int, 4> perClass{};
        for (char character : password) {
            QVERIFY(kLookAlikes.find(character) == std::string_view::npos);
            const int characterClass = classOf(character);
            QVERIFY(characterClass >= 0);
            ++perClass[static_cast<std::size_t>(characterClass)];
        }
        for (int count : perClass)
            QVERIFY(count > 0);
    }
    // Long passwords never repeat (short ones may, by chance).
    if (length >= 20)
        QCOMPARE(std::set<std::string>(passwords.begin(), passwords.end()).size(),
                 passwords.size());
}

void TestPasswordGenerator::theDefaultLengthIsTwenty() {
    PasswordGenerator generator;
    QCOMPARE(generator.generate().size(), std::size_t{20});
}

void TestPasswordGenerator::lengthsOutsideTheRangeAreRefused_data() {
    QTest::addColumn<int>("length");
    QTest::newRow("negative") << -1;
    QTest::newRow("zero") << 0;
    QTest::newRow("too short for every class") << 3;
    QTest::newRow("longer than a box holds") << 256;
}

void TestPasswordGenerator::lengthsOutsideTheRangeAreRefused() {
    QFETCH(int, length);
    PasswordGenerator generator;
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, generator.generate(length));
}

void TestPasswordGenerator::charactersAreUniformWithinEachClass() {
    // Given the classes of a password's positions, each position's character is uniform
    // within its class, so the counts within a class are multinomial with equal chances.
    std::array<std::array<double, 32>, 4> counts{};
    for (const std::string& password : drawPasswords(50'000, 20)) {
        for (char character : password) {
            const auto characterClass = static_cast<std::size_t>(classOf(character));
            ++counts[characterClass][kCharacterClasses[characterClass].find(character)];
        }
    }
    for (std::size_t c = 0; c < kCharacterClasses.size(); ++c) {
        const std::size_t size = kCharacterClasses[c].size();
        const std::span<const double> observed(counts[c].data(), size);
        double total = 0.0;
        for (double count : observed)
            total += count;
        const std::vector<double> expected(size, total / static_cast<double>(size));
        const double pValue =
            chiSquarePValue(chiSquareStatistic(observed, expected), static_cast<int>(size) - 1);
        QVERIFY2(pValue > kFalseFailure,
                 qPrintable(QStringLiteral("class %1: p = %2").arg(c).arg(pValue)));
    }
}

void TestPasswordGenerator::classesAreUnbiasedAtEveryPosition_data() {
    QTest::addColumn<int>("position");
    QTest::newRow("first") << 0;
    QTest::newRow("middle") << 9;
    QTest::newRow("last") << 19;
}

void TestPasswordGenerator::classesAreUnbiasedAtEveryPosition() {
    // A generator that forces a character of each class into the password shows up here: its
    // positions hold the rarer classes more often than a uniform choice among valid passwords.
    QFETCH(int, position);
    constexpr int kDraws = 50'000;
    const std::array<double, 4> chances = classChanceAtAPosition(20);
    QVERIFY(std::fabs(chances[0] + chances[1] + chances[2] + chances[3] - 1.0) < 1e-12);
    std::array<double, 4> observed{};
    for (const std::string& password : drawPasswords(kDraws, 20))
        ++observed[static_cast<std::size_t>(classOf(password[static_cast<std::size_t>(position)]))];
    std::array<double, 4> expected{};
    for (std::size_t c = 0; c < expected.size(); ++c)
        expected[c] = chances[c] * kDraws;
    const double pValue = chiSquarePValue(chiSquareStatistic(observed, expected), 3);
    QVERIFY2(pValue > kFalseFailure, qPrintable(QStringLiteral("p = %1").arg(pValue)));
}

void TestPasswordGenerator::bytesThatWouldFavourSomeCharactersAreDropped_data() {
    // 88 characters: a byte from 176 on (2 x 88) would favour the first 80 of them. Bytes
    // 0, 24, 49 and 175 pick the first of the upper case, lower case and digits and the last
    // symbol: "Aa2~".
    QTest::addColumn<std::vector<std::uint8_t>>("script");
    QTest::addColumn<QByteArray>("password");
    QTest::newRow("every byte used")
        << std::vector<std::uint8_t>{0, 24, 49, 175} << QByteArray("Aa2~");
    QTest::newRow("high bytes dropped")
        << std::vector<std::uint8_t>{176, 0, 255, 24, 200, 201, 49, 176, 175} << QByteArray("Aa2~");
    // "Aaa~" holds no digit: the password is drawn again whole, not patched.
    QTest::newRow("a class missing")
        << std::vector<std::uint8_t>{0, 24, 24, 175, 1, 25, 50, 174} << QByteArray("Bb3}");
}

void TestPasswordGenerator::bytesThatWouldFavourSomeCharactersAreDropped() {
    QFETCH(std::vector<std::uint8_t>, script);
    QFETCH(QByteArray, password);
    PasswordGenerator generator(scripted(script));
    QCOMPARE(QByteArray::fromStdString(generator.generate(4)), password);
}

void TestPasswordGenerator::strengthRanksPasswords_data() {
    QTest::addColumn<QString>("weaker");
    QTest::addColumn<QString>("stronger");
    QTest::newRow("nothing, a letter") << ""
                                       << "a";
    QTest::newRow("a common word, random characters") << "password"
                                                      << "Xk7#pQ2!";
    QTest::newRow("a keyboard run, random characters") << "qwertyuiop"
                                                       << "Xk7#pQ2!mZ";
    QTest::newRow("a repeat, random characters") << "aaaaaaaaaaaaaaaaaaaa"
                                                 << "Xk7#pQ2!mZ9$wR4&vT6*";
    QTest::newRow("shorter, longer") << "Xk7#pQ2!"
                                     << "Xk7#pQ2!mZ9$wR4&";
}

void TestPasswordGenerator::strengthRanksPasswords() {
    QFETCH(QString, weaker);
    QFETCH(QString, stronger);
    const double weakerBits = estimatedStrengthBits(weaker.toStdString());
    const double strongerBits = estimatedStrengthBits(stronger.toStdString());
    QVERIFY2(weakerBits < strongerBits,
             qPrintable(QStringLiteral("%1 against %2 bits").arg(weakerBits).arg(strongerBits)));
    if (weaker.isEmpty())
        QCOMPARE(weakerBits, 0.0);
}

void TestPasswordGenerator::generatedPasswordsAreStrong() {
    // 20 characters from 88 are about 129 bits. Now and then the estimate finds a short word
    // or run in a random password and gives it less, so the typical (median) one is judged.
    std::vector<double> bits;
    for (const std::string& password : drawPasswords(201, 20))
        bits.push_back(estimatedStrengthBits(password));
    std::nth_element(bits.begin(), bits.begin() + 100, bits.end());
    QVERIFY2(bits[100] > 110.0, qPrintable(QString::number(bits[100])));
}

QTEST_GUILESS_MAIN(TestPasswordGenerator)
#include "tst_passwordgenerator.moc"
