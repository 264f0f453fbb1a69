#include "VDSXMainApp/MapViewPlaceholder.h"

#include <QVBoxLayout>

namespace {
CQaSurveyManager *s_poSurveyManager = nullptr;
} // namespace

CQaSurveyManager *CQaSurveyManager::instance(QObject *poParent, int, int, bool)
{
    if (!s_poSurveyManager)
        s_poSurveyManager = new CQaSurveyManager(poParent);
    return s_poSurveyManager;
}

void CQaSurveyManager::destroyInstance()
{
    delete s_poSurveyManager;
    s_poSurveyManager = nullptr;
}

CRaRevAzidManager *CRaRevAzidManager::instance()
{
    static CRaRevAzidManager s_oManager;
    return &s_oManager;
}

CRaRevAzider::CRaRevAzider(int, int, void *, int, QWidget *poParent) : QWidget(poParent)
{
    setObjectName(QStringLiteral("mapViewer"));
    // The central widget's layout exists so that its margins can be set like the real pane's.
    new QVBoxLayout(this);
}
