#pragma once

// While it lives, a Qt failure to open any display ends the program with one line on standard error and
// exit code 1, instead of Qt's abort with its advice to reinstall. Hold one while the application object
// is made; Qt's other messages meanwhile are passed on when it goes.
class DisplayCheck {
public:
    DisplayCheck();
    ~DisplayCheck();
    DisplayCheck(const DisplayCheck&) = delete;
    DisplayCheck& operator=(const DisplayCheck&) = delete;
};
