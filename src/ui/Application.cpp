#include "Application.h"

#include "MessageBoxes.h"
#include "Text.h"

namespace pellarino {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    // The application title: the caption of the plain message boxes and the error boxes.
    setApplicationName(QStringLiteral("Pellarino"));
    setOrganizationName(QStringLiteral("Arvelstad"));
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ShowException(error);
    }
    return true;
}

void ShowException(const std::exception& error)
{
    MessageBoxes().Error(QString::fromStdString(WithFullStop(error.what())));
}

void RunHandler(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const std::exception& error) {
        ShowException(error);
    }
}

} // namespace pellarino
