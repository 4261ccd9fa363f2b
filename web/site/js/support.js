// What the browser offers, and what to tell the user when it lacks it.

export function webHidMissing() {
  return !('hid' in navigator) || !window.isSecureContext;
}

const isLinux = () => /Linux/.test(navigator.userAgentData?.platform ?? navigator.platform) && !/Android/.test(navigator.userAgent);

// On Linux a browser that sees the adapter but cannot open it lacks the
// rights to its hidraw node: offer the udev rule that grants them, with the
// commands that install it. True when offered.
export function offerUdevRule() {
  if (!isLinux()) return false;
  const dialog = document.getElementById('dlgUdev');
  fetch('70-servoprog.rules').then((r) => r.text()).then((text) => {
    document.getElementById('preUdevRule').textContent = text;
  }).catch(() => {});
  dialog.showModal();
  return true;
}
