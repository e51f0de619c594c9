// Old disk images in the page: an image dropped on the page or chosen is
// handed to the host (host/web/page_disk), which serves its songs to the
// program in place of the browser's, by the machine's own disk-image code:
// the load and save lists show them as on the desktop. Read-only unless
// "write" is ticked; then each change the program makes stands in the
// image, which "Download disk" saves. The image lives only in this page:
// "Close disk" or a reload serves the browser's songs again.
"use strict";

const TavriDisks = (() => {
  const imagePath = "/disk/image";  // host/web/page_disk.hpp
  let page = null;                  // {FS, push, say, download, diskEvent}
  let image = null;                 // {name, served, changed, writable, folder} of the image given
  const $ = (id) => document.getElementById(id);

  function attach(p) {
    page = p;
  }

  // Hands the image in the page's file system to the host again, as the
  // controls now say.
  function ask() {
    if (!page || !image) return;
    $("disk-state").textContent = "opening " + image.name + "…";
    page.push({
      kind: page.diskEvent, a: 1, b: $("disk-write").checked ? 1 : 0,
      text: image.name, detail: $("disk-folder").value.trim(),
    });
  }

  async function open(file) {
    if (!page) return;
    const bytes = new Uint8Array(await file.arrayBuffer());
    page.FS.writeFile(imagePath, bytes);
    image = { name: file.name.replace(/^.*[\\/]/, ""), served: false, changed: false };
    ask();
  }

  function close() {
    if (!page) return;
    page.push({ kind: page.diskEvent, a: 0 });
  }

  // The host's answer.
  function served(ok, text) {
    if (!ok) {
      page.say(text);
      $("disk-state").textContent = image && image.served ? shown() : "";
      return;
    }
    if (text === "") {  // the browser's songs again
      image = null;
      $("disk-state").textContent = "";
      $("disk-close").disabled = true;
      $("disk-download").disabled = true;
      page.say("the songs of this browser are served again");
      return;
    }
    image.served = true;
    image.description = text;
    image.writable = $("disk-write").checked;
    image.folder = $("disk-folder").value.trim();
    $("disk-state").textContent = shown();
    $("disk-close").disabled = false;
    $("disk-download").disabled = !image.changed;
    page.say("the editor's songs are those of " + image.name + " (" + text + ")");
  }

  function shown() {
    return image.name + (image.folder ? ":" + image.folder : "") + (image.writable ? ", written into" : ", read-only");
  }

  function changed() {
    if (!image) return;
    image.changed = true;
    $("disk-download").disabled = false;
  }

  function downloadImage() {
    if (!image) return;
    page.download(image.name, page.FS.readFile(imagePath), "application/octet-stream");
  }

  const chooser = $("disk-file");
  $("disk-open").addEventListener("click", () => chooser.click());
  chooser.addEventListener("change", () => {
    if (chooser.files[0]) open(chooser.files[0]);
    chooser.value = "";
  });
  $("disk-write").addEventListener("change", ask);
  $("disk-folder").addEventListener("change", ask);
  $("disk-download").addEventListener("click", downloadImage);
  $("disk-close").addEventListener("click", close);

  return { attach, open, close, served, changed, image: () => image };
})();
