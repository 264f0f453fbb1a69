#include "OrvidClient/OrvidHostWindow.h"

#include "OrvidClient/LetGoWindows.h"
#include "OrvidClient/MessageClient.h"
#include "OrvidClient/MessageWaitFor.h"
#include "Platform/ThreadHandOver.h"
#include "Platform/X11Windows.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>

namespace Vorn {
namespace Orvid {
namespace QtClient {

namespace {
using namespace ::Vantrel::Vorn::Orvid;

using Emitter = std::function<void(OrvidHostWindow *, const std::shared_ptr<const IMessage> &)>;

// Filled by the first window, read by all, on the GUI thread only.
std::map<std::string, Emitter> &messageSignals()
{
    static std::map<std::string, Emitter> s_map;
    return s_map;
}

void registerMessageTypes()
{
    qRegisterMetaType<std::shared_ptr<const IMessage>>(
        "std::shared_ptr<const Vorn::Orvid::QtClient::IMessage>");
    qRegisterMetaType<const IMessage *>("const Vorn::Orvid::QtClient::IMessage*");
}
} // namespace

template <class T>
void OrvidHostWindow::registerMessageSignal(void (OrvidHostWindow::*pfnSignal)(const T *))
{
    messageSignals()[wireTypeName<T>()]
        = [pfnSignal](OrvidHostWindow *poWindow, const std::shared_ptr<const IMessage> &ptr) {
              const std::shared_ptr<const IMessage> ptrHeld = ptr;
              Q_EMIT(poWindow->*pfnSignal)(static_cast<const T *>(ptrHeld->payload()));
          };
    // The record pointer is also known by the wire type name, the name the viewer's side
    // gives the type.
    qRegisterMetaType<const T *>((wireTypeName<T>() + "*").c_str());
}

void OrvidHostWindow::registerMessageSignals()
{
    if (!messageSignals().empty())
        return;
    registerMessageSignal(&OrvidHostWindow::ErrorMessageReceived);
    registerMessageSignal(&OrvidHostWindow::HandshakeMessageReceived);
    registerMessageSignal(&OrvidHostWindow::KeyboardEventMessageReceived);
    registerMessageSignal(&OrvidHostWindow::ListObjectsResponseMessageReceived);
    registerMessageSignal(&OrvidHostWindow::MeasurementMessageReceived);
    registerMessageSignal(&OrvidHostWindow::MouseEventMessageReceived);
    registerMessageSignal(&OrvidHostWindow::MouseMovedMessageReceived);
    registerMessageSignal(&OrvidHostWindow::QueryNavigationStateResponseMessageReceived);
    registerMessageSignal(&OrvidHostWindow::ObjectPickedMessageReceived);
    registerMessageSignal(&OrvidHostWindow::QueryObjectDistanceResponseMessageReceived);
    registerMessageSignal(&OrvidHostWindow::QueryInteractionActionsResponseMessageReceived);
    registerMessageSignal(&OrvidHostWindow::QueryProjectedCoordinatesResponseMessageReceived);
    registerMessageSignal(&OrvidHostWindow::QueryTerrainColorsResponseMessageReceived);
    registerMessageSignal(&OrvidHostWindow::QueryTerrainElevationsResponseMessageReceived);
    registerMessageSignal(&OrvidHostWindow::RasterCreatedMessageReceived);
    registerMessageSignal(&OrvidHostWindow::ShowContextMenuMessageReceived);
    registerMessageSignal(&OrvidHostWindow::TerminatedMessageReceived);
    registerMessageSignal(&OrvidHostWindow::ViewerCreatedMessageReceived);
    registerMessageSignal(&OrvidHostWindow::ViewerDestroyedMessageReceived);
}

OrvidHostWindow::OrvidHostWindow(QWidget *poParent, const SHostWindowWaits &oWaits)
    : QWidget(poParent), AbstractOrvidViewer(oWaits.destroy), m_createTimeout(oWaits.createTimeout),
      m_fnPixelRatio([] { return qApp->devicePixelRatio(); })
{
    registerMessageTypes();
    // No event pump for the wait for the viewer's goodbye in the destructor: a window goes as
    // the child of others that are being taken apart (the main window's, at close), and an
    // event loop there would deliver timers and queued calls into them. The viewer's reply
    // comes on the reader's thread and its window goes on the X server's side: neither needs
    // this thread's loop.
    registerMessageSignals();
}

OrvidHostWindow::~OrvidHostWindow()
{
    if (const auto ptrClient = client()) {
        if (const auto ptrReader = ptrClient->reader()) {
            ptrReader->removeErrorReceiver(this);
            if (m_bAttachedToReader)
                ptrReader->removeMessageReceiver(this);
        }
        if (const auto ptrDispatcher = ptrClient->dispatcher())
            ptrDispatcher->removeErrorReceiver(this);
        m_bAttachedToReader = false;
    }
    // Deliveries already queued for this window must not run during the destruction wait,
    // whose event pump would hand them to a window that is going away.
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
    m_vecHeldMessages.clear();
    m_ptrCreateWait.reset();
    // The viewer destroys its window in the exchange below. Hidden now, while it is there, the
    // wrapper has nothing left to do to it when the container goes: unmapping a window that
    // has gone is an error the X server reports.
    if (m_poViewerWindow) {
        CLetGoWindows::instance().letGo(static_cast<quint32>(m_poViewerWindow->winId()));
        m_poViewerWindow->hide();
    }
    // Run the exchange now, while the window is whole, not from the base's destructor.
    releaseViewer();
}

void OrvidHostWindow::init(std::shared_ptr<MessageClient> ptrClient, PropertyMap mapProperties)
{
    requestViewer(std::move(ptrClient), std::move(mapProperties));
    waitForViewer(m_createTimeout);
    embedViewer();
}

void OrvidHostWindow::requestViewer(std::shared_ptr<MessageClient> ptrClient,
                                    PropertyMap mapProperties)
{
    AbstractOrvidViewer::init(std::move(ptrClient), std::move(mapProperties));
    registerMessageTypes();
    const auto ptrReader = client()->reader();
    const auto ptrDispatcher = client()->dispatcher();
    if (!ptrReader || !ptrDispatcher)
        throw std::logic_error("OrvidHostWindow::init needs a connected client");
    ptrReader->addErrorReceiver(this);
    ptrDispatcher->addErrorReceiver(this);

    const int32_t nId = viewerId();
    m_bCreated = false;
    m_ptrCreateWait = std::make_unique<MessageWaitFor>(ptrReader, [nId](const IMessage *poMessage) {
        const auto *po = dynamic_cast<const Message<ViewerCreatedMessage> *>(poMessage);
        return po && po->ViewerId == nId;
    });
    CreateViewerMessage oCreate;
    oCreate.ViewerId = nId;
    oCreate.Confirmation = 1;
    oCreate.WindowHandle = static_cast<int64_t>(winId());
    oCreate.Configuration = properties();
    ptrDispatcher->send(oCreate);
}

bool OrvidHostWindow::waitForViewer(std::chrono::milliseconds waitFor)
{
    if (!m_bCreated && m_ptrCreateWait
        && m_ptrCreateWait->wait(static_cast<uint32_t>(std::max<int64_t>(0, waitFor.count()))))
        m_bCreated = true;
    return m_bCreated;
}

void OrvidHostWindow::embedViewer()
{
    // The listener goes in any case: a confirmation that comes later finds nobody.
    m_ptrCreateWait.reset();
    if (!m_bCreated)
        throw std::logic_error("No response from server marking viewer created");
    embedViewerWindow();
    sendSize();
}

void OrvidHostWindow::embedViewerWindow()
{
    // Only the X11 platform has windows of other processes to wrap; elsewhere the handle
    // names no server window and the viewer is shown, or not, by its own means.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    // One window is the viewer's; with several we cannot tell which, and leave them as they
    // are, plain native children of ours.
    const QList<quint32> lstWindows = platform::findDescendantWindows(winId());
    if (lstWindows.size() != 1)
        return;
    QWindow *poForeign = QWindow::fromWinId(static_cast<WId>(lstWindows.first()));
    if (!poForeign)
        return;
    m_poViewerWindow = poForeign;
    CLetGoWindows::instance().watch(lstWindows.first(), this, [this] { letGoViewerWindow(); });
    m_poContainer = QWidget::createWindowContainer(poForeign);
    m_poLayout = new QVBoxLayout;
    m_poLayout->setContentsMargins(0, 0, 0, 0);
    setLayout(m_poLayout);
    m_poLayout->addWidget(m_poContainer);
}

void OrvidHostWindow::letGoViewerWindow()
{
    if (!m_poContainer)
        return;
    // Hidden first, while Qt still counts it shown: the wrapper's end then asks nothing of the
    // window. A window that has gone already refuses this one request, which is expected.
    if (m_poViewerWindow) {
        CLetGoWindows::instance().letGo(static_cast<quint32>(m_poViewerWindow->winId()));
        m_poViewerWindow->hide();
    }
    delete m_poContainer;
    m_poContainer = nullptr;
}

void OrvidHostWindow::attachReader(bool bAttach)
{
    if (bAttach == m_bAttachedToReader)
        return;
    const auto ptrReader = client() ? client()->reader() : nullptr;
    if (!ptrReader)
        throw std::logic_error("OrvidHostWindow::attachReader needs an initialised window");
    m_bAttachedToReader = bAttach;
    if (bAttach)
        ptrReader->addMessageReceiver(this);
    else
        ptrReader->removeMessageReceiver(this);
}

// The reader's thread hands the message to the window's; a functor, not a queued signal, so
// that the thread checker sees the message go over (Qt's queue is invisible to it).
void OrvidHostWindow::messageReceived(const std::shared_ptr<const IMessage> &ptrMessage)
{
    QMetaObject::invokeMethod(
        this, platform::threadHandOver([this, ptrMessage] { onMessageReceived(ptrMessage); }));
}

void OrvidHostWindow::onMessageReceived(std::shared_ptr<const IMessage> message)
{
    if (m_nDelayDepth > 0) {
        m_vecHeldMessages.push_back(std::move(message));
        return;
    }
    const auto it = messageSignals().find(message->typeName());
    if (it != messageSignals().end())
        it->second(this, message);
    else
        Q_EMIT UnknownMessageReceived(message.get());
}

void OrvidHostWindow::beginDelayServerMessages() { ++m_nDelayDepth; }

void OrvidHostWindow::endDelayServerMessages()
{
    if (m_nDelayDepth == 0)
        throw std::logic_error("Too many endDelayServerMessages");
    if (--m_nDelayDepth > 0)
        return;
    std::vector<std::shared_ptr<const IMessage>> vecTaken;
    vecTaken.swap(m_vecHeldMessages);
    // A slot that begins holding again gets the rest held behind what came meanwhile.
    for (auto &ptrMessage : vecTaken)
        onMessageReceived(std::move(ptrMessage));
}

void OrvidHostWindow::resizeEvent(QResizeEvent *poEvent)
{
    sendSize();
    if (poEvent)
        QWidget::resizeEvent(poEvent);
}

void OrvidHostWindow::sendSize()
{
    const auto ptrDispatcher = dispatcher();
    if (!ptrDispatcher)
        return;
    const double dScale = m_fnPixelRatio();
    ResizeViewerMessage oResize;
    oResize.ViewerId = viewerId();
    oResize.Confirmation = 1;
    oResize.X = static_cast<int32_t>(width() * dScale);
    oResize.Y = static_cast<int32_t>(height() * dScale);
    ptrDispatcher->send(oResize);
}

bool OrvidHostWindow::eventFilter(QObject *poWatched, QEvent *poEvent)
{
    if (poEvent->type() == QEvent::HoverEnter) {
        if (QWidget *poTop = window())
            poTop->activateWindow();
        return false;
    }
    return QObject::eventFilter(poWatched, poEvent);
}

} // namespace QtClient
} // namespace Orvid
} // namespace Vorn
