// The browser edition's program: the drill on the page's canvas, said in
// words in the page's live regions.
#include "platform/web/web.h"
#include "shell/tallytot.h"
#include "shell/words.h"

int main() {
  sumwise::platform::web::Web page(&sumwise::words::describe);
  const int status = sumwise::TALLYTOT(page);
  page.show_end();
  return status;
}
