// SPDX-License-Identifier: MIT
// Starts the wizard through the program's GUI entry and ends it as soon as its first page has
// been drawn. Prints the milliseconds from PROBE_T0 (nanoseconds of the real-time clock, set by
// the caller just before starting the process) to that first paint, and the peak memory.
#include <sys/resource.h>

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWizardPage>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "core/base/Clock.h"
#include "core/transport/simhid/SimHidBus.h"
#include "gui/GuiMain.h"

namespace {

long long RealTimeNs() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

class FirstPaint final : public QObject {
public:
    long long m_nPaintedNs = 0;

protected:
    bool eventFilter(QObject* pObject, QEvent* pEvent) override {
        if (m_nPaintedNs == 0 && pEvent->type() == QEvent::Paint &&
            qobject_cast<QWizardPage*>(pObject) != nullptr) {
            m_nPaintedNs = RealTimeNs();
            // The wizard ends as a user's Cancel would end it, after this paint.
            QTimer::singleShot(0, [] {
                if (QWidget* pModal = QApplication::activeModalWidget()) {
                    QMetaObject::invokeMethod(pModal, "reject");
                }
            });
        }
        return false;
    }
};

}  // namespace

int main(int argc, char** argv) {
    const char* pszStart = std::getenv("PROBE_T0");
    const long long nStartNs = pszStart != nullptr ? std::atoll(pszStart) : RealTimeNs();
    QApplication application(argc, argv);
    FirstPaint firstPaint;
    application.installEventFilter(&firstPaint);
    CSimHidBus bus(SteadyClock::Instance());
    RunWizardApplication(argc, argv, bus);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    if (firstPaint.m_nPaintedNs == 0) {
        std::fprintf(stderr, "no page was drawn\n");
        return 1;
    }
    std::printf("first_page_ms=%.1f peak_rss_kb=%ld\n",
                static_cast<double>(firstPaint.m_nPaintedNs - nStartNs) / 1e6, usage.ru_maxrss);
    return 0;
}
