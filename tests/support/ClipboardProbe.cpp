// Another program on the X display, for the clipboard tests. "read <text>" prints what the
// clipboard holds without printing the text itself: "clipboard=same", "clipboard=other" or
// "clipboard=empty", then "hint=secret" or "hint=none", then "primary=set" or
// "primary=empty" for the primary selection. "own <text>" copies <text> to the clipboard as
// a plain text, prints "owned" and serves it until it is ended.
#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QString>

#include <cstdio>

namespace {

const char* clipboardState(const QMimeData* data, const QString& expected) {
    if (data == nullptr || data->text().isEmpty())
        return "empty";
    return data->text() == expected ? "same" : "other";
}

} // namespace

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    const QStringList arguments = QGuiApplication::arguments();
    if (arguments.size() != 3)
        return 2;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (arguments[1] == QLatin1String("own")) {
        clipboard->setText(arguments[2], QClipboard::Clipboard);
        std::puts("owned");
        std::fflush(stdout);
        return QGuiApplication::exec();
    }
    if (arguments[1] != QLatin1String("read"))
        return 2;
    const QMimeData* data = clipboard->mimeData(QClipboard::Clipboard);
    const bool secret =
        data != nullptr && data->data(QStringLiteral("x-kde-passwordManagerHint")) == "secret";
    const QMimeData* primary = clipboard->mimeData(QClipboard::Selection);
    const bool primarySet = primary != nullptr && !primary->text().isEmpty();
    std::printf("clipboard=%s hint=%s primary=%s\n", clipboardState(data, arguments[2]),
                secret ? "secret" : "none", primarySet ? "set" : "empty");
    return 0;
}
