// The browser edition's program: the drill on the page's canvas.
#include "platform/web/web.h"
#include "shell/tallytot.h"

int main() {
  sumwise::platform::web::Web page;
  const int status = sumwise::TALLYTOT(page);
  page.show_end();
  return status;
}
