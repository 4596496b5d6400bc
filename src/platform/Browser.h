// Opens a web address in the system browser, in a new window; the app stays where it is.
#pragma once

#include <string>

namespace gira {

class Browser {
  public:
    virtual ~Browser() = default;
    virtual void open(const std::string& url) = 0;
};

}  // namespace gira
