// Bodies of the survey and planning neighbours the viewer object makes, until their own
// issues build them: they keep what they are given and send nothing to the viewer.
#include "OrvidViewer/OrvidDataManager.h"
#include "OrvidViewer/OrvidGrid.h"
#include "OrvidViewer/OrvidObjs.h"
#include "OrvidViewer/PlanningInterf.h"
#include "OrvidViewer/PlanningLib.h"

#include <utility>

CPlanningLib::CPlanningLib() = default;
CPlanningLib::~CPlanningLib() = default;
void CPlanningLib::setDispatcher(std::shared_ptr<Vorn::Orvid::QtClient::MessageDispatcher> ptr)
{
    m_ptrDispatcher = std::move(ptr);
}

CPlanningInterf::CPlanningInterf(bool bHelm, QObject *poParent)
    : QObject(poParent), m_bHelm(bHelm), m_ptrLib(std::make_shared<CPlanningLib>())
{}

CPlanningInterf::~CPlanningInterf() = default;
std::shared_ptr<CPlanningLib> CPlanningInterf::getPlanningLib() { return m_ptrLib; }
void CPlanningInterf::updateHelmAddr(const QString &) {}

COrvidObjs::COrvidObjs() = default;
COrvidObjs::~COrvidObjs() = default;
