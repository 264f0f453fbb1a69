#pragma once

#include "OrvidClient/MessageWrappers.h"
#include "OrvidClient/OrvidSchema.h"
#include "OrvidClient/OrvidViewer.h"

#include <QMetaType>
#include <QPointer>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class QVBoxLayout;
class QWindow;

Q_DECLARE_METATYPE(std::shared_ptr<const Vorn::Orvid::QtClient::IMessage>)

namespace Vorn {
namespace Orvid {
namespace QtClient {

class MessageWaitFor;

struct SHostWindowWaits {
    // How long init waits for the viewer process to confirm the viewer.
    std::chrono::milliseconds createTimeout{20000};
    SDestroyWaits destroy;
};

// The widget that shows one viewer of the viewer process: init creates the viewer as a
// child of this widget's native window, waits for the confirmation and embeds the viewer's
// window; a caller whose window must go on meanwhile takes those three steps itself, the wait
// off the window's thread. Resizes are passed
// on in device pixels; the viewer's messages, received on the reader's thread, come out
// on the GUI thread as typed signals, optionally held back while a handler must not be
// re-entered.
class OrvidHostWindow : public QWidget, public AbstractOrvidViewer, public IMessageReceiver
{
    Q_OBJECT

public:
    explicit OrvidHostWindow(QWidget *poParent = nullptr, const SHostWindowWaits &oWaits = {});
    ~OrvidHostWindow() override;

    // Raises std::logic_error when the viewer process does not confirm the viewer in time;
    // the window stays registered then, and its destruction still destroys the viewer.
    void init(std::shared_ptr<MessageClient> ptrClient, PropertyMap mapProperties) override;
    // init's steps. The request, on the window's thread: the confirmation is listened for from
    // here on.
    void requestViewer(std::shared_ptr<MessageClient> ptrClient, PropertyMap mapProperties);
    // True once the viewer process confirmed the viewer, waiting up to waitFor for it. Any one
    // thread may wait, between the request and the embedding.
    bool waitForViewer(std::chrono::milliseconds waitFor);
    // How long init waits for the confirmation.
    std::chrono::milliseconds createTimeout() const { return m_createTimeout; }
    // On the window's thread: embeds the confirmed viewer's window and sends the size. Raises
    // std::logic_error, as init, when no confirmation came.
    void embedViewer();
    // The viewer's property, not QObject's.
    using AbstractOrvidViewer::setProperty;
    void attachReader(bool bAttach);
    void messageReceived(const std::shared_ptr<const IMessage> &ptrMessage) override;

    void beginDelayServerMessages();
    // Raises std::logic_error without a matching begin.
    void endDelayServerMessages();

    bool eventFilter(QObject *poWatched, QEvent *poEvent) override;

    // The container of the viewer's native window; null unless exactly one was found, and
    // once it was let go.
    QWidget *container() const { return m_poContainer; }
    // The viewer's window has gone with its process (it died, or was ended for a restart): the
    // wrapper goes, so Qt asks nothing more of that window. Said by the owner once it knows,
    // and by the X error filter when the server refuses a request about the window.
    void letGoViewerWindow();
    // Replaces the desktop's device pixel ratio used for the viewer's size.
    void setPixelRatioSource(std::function<double()> fnRatio)
    {
        m_fnPixelRatio = std::move(fnRatio);
    }

Q_SIGNALS:
    void ErrorMessageReceived(const Vantrel::Vorn::Orvid::ErrorMessage *message);
    void HandshakeMessageReceived(const Vantrel::Vorn::Orvid::HandshakeMessage *message);
    void KeyboardEventMessageReceived(const Vantrel::Vorn::Orvid::KeyboardEventMessage *message);
    void ListObjectsResponseMessageReceived(
        const Vantrel::Vorn::Orvid::ListObjectsResponseMessage *message);
    void MeasurementMessageReceived(const Vantrel::Vorn::Orvid::MeasurementMessage *message);
    void MouseEventMessageReceived(const Vantrel::Vorn::Orvid::MouseEventMessage *message);
    void MouseMovedMessageReceived(const Vantrel::Vorn::Orvid::MouseMovedMessage *message);
    void QueryNavigationStateResponseMessageReceived(
        const Vantrel::Vorn::Orvid::QueryNavigationStateResponseMessage *message);
    void ObjectPickedMessageReceived(const Vantrel::Vorn::Orvid::ObjectPickedMessage *message);
    void QueryObjectDistanceResponseMessageReceived(
        const Vantrel::Vorn::Orvid::QueryObjectDistanceResponseMessage *message);
    void QueryInteractionActionsResponseMessageReceived(
        const Vantrel::Vorn::Orvid::QueryInteractionActionsResponseMessage *message);
    void QueryProjectedCoordinatesResponseMessageReceived(
        const Vantrel::Vorn::Orvid::QueryProjectedCoordinatesResponseMessage *message);
    void QueryTerrainColorsResponseMessageReceived(
        const Vantrel::Vorn::Orvid::QueryTerrainColorsResponseMessage *message);
    void QueryTerrainElevationsResponseMessageReceived(
        const Vantrel::Vorn::Orvid::QueryTerrainElevationsResponseMessage *message);
    void RasterCreatedMessageReceived(const Vantrel::Vorn::Orvid::RasterCreatedMessage *message);
    void
    ShowContextMenuMessageReceived(const Vantrel::Vorn::Orvid::ShowContextMenuMessage *message);
    void TerminatedMessageReceived(const Vantrel::Vorn::Orvid::TerminatedMessage *message);
    void ViewerCreatedMessageReceived(const Vantrel::Vorn::Orvid::ViewerCreatedMessage *message);
    void
    ViewerDestroyedMessageReceived(const Vantrel::Vorn::Orvid::ViewerDestroyedMessage *message);
    void UnknownMessageReceived(const Vorn::Orvid::QtClient::IMessage *message);

public Q_SLOTS:
    void onMessageReceived(std::shared_ptr<const Vorn::Orvid::QtClient::IMessage> message);

protected:
    void resizeEvent(QResizeEvent *poEvent) override;

private:
    template <class T>
    static void registerMessageSignal(void (OrvidHostWindow::*pfnSignal)(const T *));
    static void registerMessageSignals();
    void embedViewerWindow();
    void sendSize();

    bool m_bAttachedToReader = false;
    int32_t m_nDelayDepth = 0;
    std::vector<std::shared_ptr<const IMessage>> m_vecHeldMessages;
    QWidget *m_poContainer = nullptr;
    // The viewer's own window as wrapped, owned by the container.
    QPointer<QWindow> m_poViewerWindow;
    QVBoxLayout *m_poLayout = nullptr;
    std::chrono::milliseconds m_createTimeout;
    // The creation's confirmation, listened for from the request to the embedding.
    std::unique_ptr<MessageWaitFor> m_ptrCreateWait;
    std::atomic<bool> m_bCreated{false};
    std::function<double()> m_fnPixelRatio;
};

} // namespace QtClient
} // namespace Orvid
} // namespace Vorn
