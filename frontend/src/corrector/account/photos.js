// The setting that also keeps camera photographs in the device's own
// photographs. Only a device with a photographs library offers it (a phone
// or tablet, whose web-view shell has the photos plug-in); a computer has
// none, and neither has a device whose shell answers "photos_unavailable".
import { isComputer } from "../device.js";

export const KEEP_CAMERA = "lumaro-keep-camera-photos";

export const photoLibraryOffered = () => !isComputer();

export const keepingPhotos = (read) => read(KEEP_CAMERA) === "1";

// Turns the setting on or off. Turning it on asks the photographs
// permission first: answers {on}, with `denied` when it was refused and
// `unavailable` when the device turned out to have no photographs library.
export async function turnKeepingPhotos(on, { invoke, write }) {
  if (!on) {
    write(KEEP_CAMERA, null);
    return { on: false };
  }
  try {
    const asked = await invoke("request_photo_library", {});
    if (asked?.state === "granted") {
      write(KEEP_CAMERA, "1");
      return { on: true };
    }
  } catch (error) {
    write(KEEP_CAMERA, null);
    if (error?.code === "photos_unavailable") return { on: false, unavailable: true };
    return { on: false, denied: true };
  }
  write(KEEP_CAMERA, null);
  return { on: false, denied: true };
}
