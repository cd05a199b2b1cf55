// The main of every test program: the market's time zone, numbers in the C locale and
// offscreen windows, whether the program runs under ctest or by hand.
#include <clocale>
#include <cstdlib>
#include <ctime>

#include <gmock/gmock.h>

int main(int argc, char** argv) {
    setenv("TZ", "Asia/Shanghai", 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("LC_NUMERIC", "C", 1);
    tzset();
    std::setlocale(LC_NUMERIC, "C");
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
