#include <gtest/gtest.h>

#include <wx/init.h>
#include <wx/strconv.h>

#include <memory>

// wx needs its library initialised on the main thread before any socket,
// URL or stream is used.
namespace {

class WxEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        m_init.reset(new wxInitializer);
        // As in the program: file names are Latin-1 bytes, like all its text.
        wxConvFileName = &wxConvISO8859_1;
    }
    void TearDown() override { m_init.reset(); }

private:
    std::unique_ptr<wxInitializer> m_init;
};

const ::testing::Environment* const g_wx =
    ::testing::AddGlobalTestEnvironment(new WxEnvironment);

} // namespace
