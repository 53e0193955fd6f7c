// The real message boxes: which answer a bare Enter gives to each kind of question.
#include "forms/MessageService.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

using tessarind::forms::Message;
// Puts up the real message box for each data row and compares what ask() returns with the answer
// expected from a bare Enter. ask() does not return until the box is answered, so a timer started
// beforehand has to type the key while the call is still waiting. Declaring the metatype lets a
// whole Message travel through the test's data table.
Q_DECLARE_METATYPE(Message)

class TestMessageBoxes : public QObject {
    Q_OBJECT

private slots:
    void enterGivesTheDefaultAnswer_data();
    void enterGivesTheDefaultAnswer();
};

void TestMessageBoxes::enterGivesTheDefaultAnswer_data() {
    QTest::addColumn<Message>("question");
    QTest::addColumn<bool>("answer");
    QTest::newRow("a question that throws nothing away")
        << Message{QStringLiteral("Tessarind"), QStringLiteral("Go on?"), QMessageBox::Question}
        << true;
    QTest::newRow("a question whose Yes throws something away")
        << Message{QStringLiteral("Tessarind"),
                   QStringLiteral("Discard it?"),
                   QMessageBox::Question,
                   {},
                   true}
        << false;
}

void TestMessageBoxes::enterGivesTheDefaultAnswer() {
    QFETCH(Message, question);
    QFETCH(bool, answer);
    bool pressed = false;
    // Enter, typed at the box once it is up.
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || pressed)
            return;
        // Set before the key goes out, so a later tick sends no second Enter while the box closes.
        pressed = true;
        QTest::keyClick(box, Qt::Key_Return);
    });
    poll.start(10);
    const bool given = tessarind::forms::messageBoxes()->ask(nullptr, question);
    QVERIFY(pressed);
    QCOMPARE(given, answer);
}

QTEST_MAIN(TestMessageBoxes)
#include "tst_messageboxes.moc"
