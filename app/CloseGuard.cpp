/*
 * Decides whether the main window may close now. MayCloseNow saves the settings; while the engine
 * runs it refuses the close and arms a grace timer that ends the search. When the search handler
 * returns, the AfterSearch destructor makes the close again. EndOnRequest ends a running search,
 * closes the window and starts a repeating sweep that answers every visible message box.
 */
#include "CloseGuard.h"

#include "FormStorage.h"
#include "search/SearchEngine.h"
#include "views/RunHandler.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

namespace kestrane {

CloseGuard::CloseGuard(QWidget &window, SearchEngine &engine, FormStorage &storage, UserFeedback &feedback,
                       int closeGraceMs)
    : m_window(window), m_engine(engine), m_storage(storage), m_feedback(feedback), m_closeGraceMs(closeGraceMs)
{
}

bool CloseGuard::MayCloseNow()
{
    // Closing saves the settings at once, also when a running search keeps the window open.
    RunHandler(m_feedback, &m_window, [this] { m_storage.SaveAtClose(); });
    if (m_engine.IsRunning()) {
        // Only the first refused close arms the timer, so repeated close attempts neither restart
        // the grace nor add timers.
        if (!m_closeAfterSearch) {
            QTimer::singleShot(m_closeGraceMs, this, [this] {
                if (m_engine.IsRunning())
                    m_engine.End();
            });
        }
        m_closeAfterSearch = true;
        return false;
    }
    return true;
}

CloseGuard::AfterSearch::~AfterSearch()
{
    // The close is queued rather than made here, so it runs after the search handler has unwound.
    // The window is the timer's context, so no close runs once it is gone.
    if (m_guard.m_closeAfterSearch)
        QTimer::singleShot(0, &m_guard.m_window, [w = &m_guard.m_window] { w->close(); });
}

void CloseGuard::EndOnRequest()
{
    if (m_engine.IsRunning())
        m_engine.End();
    m_window.close();
    // The flag keeps a second end request from starting a second sweep chain.
    if (!m_answeringBoxes) {
        m_answeringBoxes = true;
        AnswerBoxesWhileEnding();
    }
}

void CloseGuard::AnswerBoxesWhileEnding()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        if (!box || !box->isVisible())
            continue;
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(box, &esc);
        if (box->isVisible())
            box->reject(); // a box without an Esc answer
    }
    QTimer::singleShot(100, this, [this] { AnswerBoxesWhileEnding(); });
}

} // namespace kestrane
