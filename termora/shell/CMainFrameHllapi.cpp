// The main frame's side of WinHLLAPI: it takes the clients' requests (WM_HLLAPI_REQUEST over the
// remote window channel, peers of this user only), finds the session of the short name, and
// answers the window functions (Query Window Coordinates, Window Status, Change PS Window Name)
// on itself. The other functions are the session's.
#include "termora/shell/CMainFrame.h"

#include "common/CodePageConverter.h"
#include "common/FormatString.h"
#include "common/hllapi/HllSharedArea.h"
#include "platform/MessageWindow.h"
#include "termora/engine/CTermoraSession.h"
#include "termora/engine/presentation/ScreenPresentation.h"
#include "termora/engine/hllapi/HllapiServer.h"
#include "termora/engine/hllapi/HllSharedMemoryAccess.h"
#include "termora/shell/ShellMessages.h"

#include "common/hllapi/HllFunctionNumbers.h"
#include "common/hllapi/HllReturnCodes.h"

#include <QRect>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <unistd.h>

namespace {

constexpr int kHllOk = hll::kOk;
constexpr int kHllParameterError = hll::kParameterError;
constexpr int kHllSystemError = hll::kSystemError;


// The longest title Change PS Window Name sets.
constexpr int kMaxPsName = 60;

template <typename T>
void PutValue(std::uint8_t* at, T value)
{
    std::memcpy(at, &value, sizeof(value));
}

template <typename T>
T GetValue(const std::uint8_t* at)
{
    T value {};
    std::memcpy(&value, at, sizeof(value));
    return value;
}

} // namespace

bool CMainFrame::ListenForHllapi()
{
    HllSharedMemoryAccess* access = HllSharedMemoryAccess::Instance();
    const std::uint32_t handle = access ? access->FrameWindowHandle() : std::uint32_t(::getpid());
    return m_hllapiWindow.Listen(
        hllshared::kFrameWindowClass, handle,
        [this](std::uint32_t msg, std::uint64_t wParam, std::int64_t lParam,
               std::uint32_t sender) -> std::int64_t {
            // Only the request message comes from outside; nothing else of the message map.
            if (msg != hllshared::WM_HLLAPI_REQUEST)
                return kHllSystemError;
            // The sender is waiting for the answer: it runs. Its start time, which tells it
            // from a later process that gets its id, is read only by a request that starts or
            // checks a service. A request served inside this one's handling has its own.
            const platform::TaskIdentity outer = m_hllapiClient;
            m_hllapiClient = platform::TaskIdentity(sender, 0);
            const std::int64_t result = send(shellmsg::WM_HLLAPI_REQUEST, std::uintptr_t(wParam),
                                             std::intptr_t(lParam));
            m_hllapiClient = outer;
            return result;
        });
}

bool CMainFrame::InterceptClose()
{
    for (int n = 1; n <= m_slots.Capacity(); ++n) {
        CTermoraSession* session = m_slots.At(n);
        if (session)
            session->Hllapi().EndServicesOfEndedPrograms();
        if (session && session->Hllapi().CloseInterceptActive()) {
            session->Hllapi().SetCloseRequested();
            return true;
        }
    }
    return false;
}

std::intptr_t CMainFrame::OnHllapiRequest(std::uintptr_t letter, std::intptr_t function)
{
    const char16_t wanted = QChar(char16_t(letter & 0xFFFF)).toUpper().unicode();
    CTermoraSession* session = nullptr;
    for (int n = 1; n <= m_slots.Capacity() && !session; ++n) {
        CTermoraSession* open = m_slots.At(n);
        if (open && open->Hllapi().ShortNameIndex() >= 0
            && char16_t(u'A' + open->Hllapi().ShortNameIndex()) == wanted)
            session = open;
    }
    if (!session)
        return kHllSystemError;
    if (function == hll::kConnectPresentationSpace) {
        HllSharedMemoryAccess* access = HllSharedMemoryAccess::Instance();
        const hllshared::HllSharedView view =
            access ? access->GetHllapiSharedMemory() : hllshared::HllSharedView();
        const hllshared::HllRequestArea* request = view.IsValid() ? view.Request() : nullptr;
        if (request && (request->Flags & hllshared::kFlagConPhys) && m_slots.IsOpen(session)) {
            ShowSession(session, false);
            if (isMinimized())
                showNormal();
            raise();
            activateWindow();
        }
    }
    if (function != hll::kQueryWindowCoordinates && function != hll::kWindowStatus
        && function != hll::kChangePsWindowName)
        return session->Hllapi().HandleRequest(int(function), m_hllapiClient);

    // The window functions: the same checks as the session's own dispatch.
    HllSharedMemoryAccess* access = HllSharedMemoryAccess::Instance();
    if (!session->Personality().HllapiFunction || !access)
        return kHllSystemError;
    const hllshared::HllSharedView view = access->GetHllapiSharedMemory();
    hllshared::HllRequestArea* request = view.Request();
    std::uint8_t* data = view.Data();
    // The room of this very pointer (the header may change between two reads). Every window
    // function reads or writes at most the first 20 bytes of the data string.
    const std::size_t dataRoom = view.RoomAt(data);
    if (!request || !data || dataRoom < 20)
        return kHllSystemError;

    const QRect frame = frameGeometry();
    switch (function) {
    case hll::kQueryWindowCoordinates:
        PutValue<std::int32_t>(data + 1, frame.left());
        PutValue<std::int32_t>(data + 5, frame.bottom() + 1);
        PutValue<std::int32_t>(data + 9, frame.right() + 1);
        PutValue<std::int32_t>(data + 13, frame.top());
        return kHllOk;

    case hll::kWindowStatus: {
        std::uint16_t status = isHidden() ? 0x0010
            : isMinimized()               ? 0x0408
            : isMaximized()               ? 0x0808
                                          : 0x0008;
        status |= isActiveWindow() ? 0x0080 : 0x0100;
        switch (data[1]) {
        case 2:
            PutValue<std::uint16_t>(data + 2, status);
            PutValue<std::int16_t>(data + 4, std::int16_t(frame.left()));
            PutValue<std::int16_t>(data + 6, std::int16_t(frame.top()));
            PutValue<std::int16_t>(data + 8, std::int16_t(frame.width()));
            PutValue<std::int16_t>(data + 10, std::int16_t(frame.height()));
            PutValue<std::uint32_t>(data + 12, 0);
            return kHllOk;
        case 3: {
            const QRect client = m_viewWidget ? m_viewWidget->rect() : QRect();
            const int cellWidth = session->Presentation().CellWidth();
            const int cellHeight = session->Presentation().CellHeight();
            PutValue<std::uint16_t>(data + 2, status);
            PutValue<std::int16_t>(data + 4, std::int16_t(cellHeight));
            PutValue<std::int16_t>(data + 6, std::int16_t(cellWidth));
            PutValue<std::int16_t>(data + 8,
                                   std::int16_t((client.width() - cellWidth * session->Columns()) / 2));
            PutValue<std::int16_t>(data + 10,
                                   std::int16_t((client.height() - cellHeight * session->Rows()) / 2));
            PutValue<std::uint32_t>(data + 12, 0x00010001);
            const auto* viewWindow = dynamic_cast<const platform::MessageWindow*>(m_viewWidget);
            PutValue<std::uint32_t>(data + 16, viewWindow ? viewWindow->handle() : 0);
            return kHllOk;
        }
        case 1:
            break;
        default:
            return kHllParameterError;
        }
        const std::uint16_t flags = GetValue<std::uint16_t>(data + 2);
        if (flags & 0x0400) {
            showMinimized();
            return kHllOk;
        }
        if (flags & 0x0800) {
            showMaximized();
            return kHllOk;
        }
        if (flags & 0x1000) {
            showNormal();
            return kHllOk;
        }
        // The z-order is checked before anything changes.
        const std::uint32_t zOrder = GetValue<std::uint32_t>(data + 12);
        if ((flags & 0x0004) && zOrder != 3 && zOrder != 4)
            return kHllParameterError;
        if (flags & 0x0001)
            resize(GetValue<std::int16_t>(data + 8), GetValue<std::int16_t>(data + 10));
        else if (flags & 0x0002)
            move(GetValue<std::int16_t>(data + 4), GetValue<std::int16_t>(data + 6));
        if (flags & 0x0004) {
            // In front of the others (this program keeps no window in the topmost band unless
            // the user asked for always on top), or at the bottom.
            if (zOrder == 3)
                raise();
            else
                lower();
        }
        if (flags & 0x0080) {
            if (!(flags & 0x0004))
                raise();
            activateWindow();
        } else if ((flags & 0x0100) && !(flags & 0x0004)) {
            lower();
        }
        if (flags & 0x0008)
            show();
        else if (flags & 0x0010)
            hide();
        return kHllOk;
    }

    case hll::kChangePsWindowName:
        if (data[1] == 1) {
            // The name is the zero-ended text after the option byte; the length counts the short
            // name and the option byte too. Below 2 there is no room for a name.
            const int length = request->Length;
            if (length < 2)
                return kHllParameterError;
            const std::size_t room = std::min<std::size_t>(dataRoom - 2, std::size_t(length - 2));
            const std::size_t limit = std::min<std::size_t>(room, kMaxPsName);
            const auto* name = reinterpret_cast<const char*>(data + 2);
            const std::size_t size = std::size_t(std::find(name, name + limit, '\0') - name);
            if (size == 0 || name[0] == '\0')
                return kHllParameterError;
            session->SetTitleText(CodePageConverter::fromBytes(QByteArray(name, qsizetype(size)), 0));
        } else if (data[1] == 2) {
            session->SetTitleText(FormatString(u"%d[%c]: %s", int(session->GetSessionNumber()),
                                               QChar(char16_t(u'A' + session->Hllapi().ShortNameIndex())),
                                               session->GetName()));
        } else {
            return kHllParameterError;
        }
        ActivateSession(session);
        return kHllOk;
    }
    return kHllSystemError;
}
