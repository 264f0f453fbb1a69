#pragma once

// A 2D map view over a recording viewer: the viewer object is a detached one (no process),
// installed as the process-wide object so that its signals can be emitted; dialogs and boxes
// are answered from the test.

#include "MapView/MapView2D.h"
#include "MapView/RaRevAzidManager.h"
#include "MapViewFakes.h"

#include "OrvidViewer/OrvidViewer.h"

#include <QInputDialog>
#include <QMessageBox>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace mapviewtest {

class CMapViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_ptrViewerObject = std::make_unique<COrvidViewer>();
        COrvidViewer::setInstance(m_ptrViewerObject.get());
        ptrRecord->poViewer = m_ptrViewerObject.get();
    }
    void TearDown() override
    {
        ptrView.reset();
        COrvidViewer::setInstance(nullptr);
        m_ptrViewerObject.reset();
    }

    SMapViewParts parts()
    {
        SMapViewParts oParts;
        auto ptrRecordCopy = ptrRecord;
        oParts.fnMakeViewer
            = [ptrRecordCopy] { return std::make_unique<CRecordingViewer>(ptrRecordCopy); };
        oParts.fnRunZoomDialog = [this](CZoomDlg &oDlg) { return fnZoom ? fnZoom(oDlg) : 0; };
        oParts.fnRunAngleDialog
            = [this](QInputDialog &oDlg) { return fnAngle ? fnAngle(oDlg) : 0; };
        oParts.fnRunBox = [this](QMessageBox &oBox) {
            lstBoxes << oBox.windowTitle() + QLatin1Char('|') + oBox.text();
            return int(QMessageBox::Ok);
        };
        oParts.fnProjection = [this] { return poProjection; };
        oParts.fnSendQaSentence
            = [this](const QString &strSentence) { lstSentences << strSentence; };
        oParts.nStatusTickMs = 10;
        return oParts;
    }

    CMapView2D &makeView()
    {
        ptrView = std::make_unique<CMapView2D>(1, parts());
        ptrRecord->lstCalls.clear();
        return *ptrView;
    }
    // Without a viewer object: what the station has in lite mode or after the viewer ended.
    void dropViewer() { ptrRecord->poViewer = nullptr; }
    QStringList calls() const { return ptrRecord->lstCalls; }

    std::shared_ptr<SViewerRecord> ptrRecord = std::make_shared<SViewerRecord>();
    std::unique_ptr<CMapView2D> ptrView;
    std::function<int(CZoomDlg &)> fnZoom;
    std::function<int(QInputDialog &)> fnAngle;
    QStringList lstBoxes;
    QStringList lstSentences;
    CProjection *poProjection = nullptr;

private:
    std::unique_ptr<COrvidViewer> m_ptrViewerObject;
};

} // namespace mapviewtest
