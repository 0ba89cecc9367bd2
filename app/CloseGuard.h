#pragma once
// When the main window may close. A close saves the settings at once; while a search runs the
// window stays, and it closes when the search returns (the search's button handler holds an
// AfterSearch for that). A search that has not returned within the close's grace is ended
// (SearchEngine::End), so that a close never waits on the network. Asked from outside to end (a
// termination signal, the session ending), the window closes as Exit closes it: a running search
// is ended at once, and open message boxes are answered as their Esc key would answer them, now
// and until the window goes, so that none holds the program.
#include <QObject>

class QWidget;

namespace kestrane {

class FormStorage;
class SearchEngine;
class UserFeedback;

class CloseGuard : public QObject {
    Q_OBJECT
public:
    // Failures to save go to the general error box over `window`. `closeGraceMs`: how long a
    // search may go on after a close before the close ends it.
    CloseGuard(QWidget &window, SearchEngine &engine, FormStorage &storage, UserFeedback &feedback, int closeGraceMs);

    // From the window's closeEvent: saves the settings; false while a search runs, the close
    // then waiting for it, for its grace at most.
    bool MayCloseNow();
    // True once a close waits for the running search.
    bool ClosePending() const { return m_closeAfterSearch; }

    void EndOnRequest();

    // Held by the search's handler for the run: as it goes, a close that waited is made.
    class AfterSearch {
    public:
        explicit AfterSearch(CloseGuard &guard) : m_guard(guard) {}
        ~AfterSearch();
        AfterSearch(const AfterSearch &) = delete;
        AfterSearch &operator=(const AfterSearch &) = delete;

    private:
        CloseGuard &m_guard;
    };

private:
    // A box's answer lets the handler that opened it go on, and that handler may open another
    // box: looks again a little later, for as long as the guard (the window) exists.
    void AnswerBoxesWhileEnding();

    QWidget &m_window;
    SearchEngine &m_engine;
    FormStorage &m_storage;
    UserFeedback &m_feedback;
    int m_closeGraceMs = 0;
    bool m_closeAfterSearch = false;
    bool m_answeringBoxes = false; // asked to end: open boxes are answered
};

} // namespace kestrane
