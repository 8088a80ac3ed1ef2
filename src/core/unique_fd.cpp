#include "core/unique_fd.h"

#include <unistd.h>

namespace mst {

void UniqueFd::reset(int fd)
{
    // Linux releases the descriptor even when close reports an error (EINTR included), so
    // it is never retried.
    if (m_fd >= 0) ::close(m_fd);
    m_fd = fd;
}

} // namespace mst
