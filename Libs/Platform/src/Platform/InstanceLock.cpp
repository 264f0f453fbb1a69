/*
 * The lock is a bound abstract socket kept open in m_nSocket: the kernel refuses a second bind to
 * the same name, and closing the descriptor frees it.
 */
#include "Platform/InstanceLock.h"

#include <cstring>
#include <stddef.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

QString CInstanceLock::stationLockName()
{
    // One fixed identity for every copy of the station on this computer.
    return QStringLiteral("vdsx-instance-{5C7E2A91-3B84-4F6D-9E12-A0C4D8B7F263}");
}

CInstanceLock::CInstanceLock(const QString &strName) : m_strName(strName) {}

CInstanceLock::~CInstanceLock() { unlock(); }

bool CInstanceLock::tryLock()
{
    if (isLocked())
        return true;
    const QByteArray name = m_strName.toUtf8();
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // Abstract names start with a NUL byte and are not NUL-terminated.
    if (name.isEmpty() || static_cast<size_t>(name.size()) + 1 > sizeof(addr.sun_path))
        return false;
    std::memcpy(addr.sun_path + 1, name.constData(), static_cast<size_t>(name.size()));
    // The length ends with the name, since the kernel counts every byte passed as part of an
    // abstract name: a name of 3 bytes gives the offset plus 4.
    const auto len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());

    const int nSocket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (nSocket < 0)
        return false;
    if (::bind(nSocket, reinterpret_cast<const sockaddr *>(&addr), len) != 0) {
        ::close(nSocket);
        return false;
    }
    m_nSocket = nSocket;
    return true;
}

void CInstanceLock::unlock()
{
    if (m_nSocket >= 0)
        ::close(m_nSocket);
    // Reset so that a later unlock, the destructor's included, cannot close a descriptor number
    // reused by then.
    m_nSocket = -1;
}
